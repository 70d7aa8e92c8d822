#pragma once

#include <QImage>
#include <QString>

#include <map>
#include <memory>

class QWidget;

namespace dalvira::platform {

// A modal box with one text and an OK button; returns once the user has dismissed it.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual void show(QWidget* parent, const QString& text) = 0;
};

// The system beep, for keys a field refuses.
class Beep {
public:
    virtual ~Beep() = default;
    virtual void beep() = 0;
};

// Pictures fetched by file name from one folder.
class PictureFiles {
public:
    virtual ~PictureFiles() = default;
    // A null image when the file is missing or unreadable.
    virtual QImage load(const QString& fileName) = 0;
};

// Every seam the windows reach the desktop through. The application installs the Qt ones;
// tests install recording doubles so nothing ever waits on a real dialog.
struct Services {
    std::unique_ptr<MessageBox> messageBox;
    std::unique_ptr<Beep> beep;
    std::unique_ptr<PictureFiles> pictureFiles;
};

Services qtServices(const QString& pictureFolder);

// Keeps each picture once it has been found; a missing one is looked for again next time.
class PictureCache {
public:
    QImage get(PictureFiles* files, const QString& fileName);

private:
    std::map<QString, QImage> found_;
};

} // namespace dalvira::platform
