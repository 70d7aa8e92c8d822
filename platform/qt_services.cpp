#include "services.h"

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QMessageBox>

namespace dalvira::platform {
namespace {

class QtMessageBox final : public MessageBox {
public:
    void show(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok,
                        parent);
        box.setObjectName("MessageBox");
        box.exec();
    }
};

class QtBeep final : public Beep {
public:
    void beep() override { QApplication::beep(); }
};

class FolderPictures final : public PictureFiles {
public:
    explicit FolderPictures(QString folder) : folder_(std::move(folder)) {}
    QImage load(const QString& fileName) override {
        QImageReader reader(QDir(folder_).filePath(fileName));
        return reader.read(); // null on a missing or corrupt file
    }

private:
    QString folder_;
};

} // namespace

Services qtServices(const QString& pictureFolder) {
    Services services;
    services.messageBox = std::make_unique<QtMessageBox>();
    services.beep = std::make_unique<QtBeep>();
    services.pictureFiles = std::make_unique<FolderPictures>(pictureFolder);
    return services;
}

QImage PictureCache::get(PictureFiles* files, const QString& fileName) {
    if (const auto it = found_.find(fileName); it != found_.end()) return it->second;
    if (!files) return {};
    QImage picture = files->load(fileName);
    if (!picture.isNull()) found_.emplace(fileName, picture);
    return picture;
}

} // namespace dalvira::platform
