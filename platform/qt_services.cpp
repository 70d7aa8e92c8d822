#include "services.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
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
    explicit FolderPictures(QStringList folders) : folders_(std::move(folders)) {}
    QImage load(const QString& fileName) override {
        for (const QString& folder : folders_) {
            QImageReader reader(QDir(folder).filePath(fileName));
            QImage picture = reader.read(); // null on a missing or corrupt file
            if (!picture.isNull()) return picture;
        }
        return {};
    }

private:
    QStringList folders_;
};

class QtClipboard final : public Clipboard {
public:
    void setPicture(const QImage& picture) override {
        QApplication::clipboard()->setImage(picture);
    }
    void setText(const QString& text) override { QApplication::clipboard()->setText(text); }
};

class QtSaveDialog final : public SaveDialog {
public:
    std::optional<SaveChoice> choose(QWidget* parent, const QString& suggestedName) override {
        QStringList filters;
        const QList<QByteArray> formats = writablePictureFormats();
        for (const QByteArray& format : formats)
            filters << QString("%1 picture (*.%2)").arg(QString(format).toUpper(), format);
        QString chosenFilter = filters.value(0);
        QString path = QFileDialog::getSaveFileName(
            parent, QObject::tr("Save Graph"), suggestedName, filters.join(";;"), &chosenFilter);
        if (path.isEmpty()) return std::nullopt;
        QByteArray format = formats.value(std::max<qsizetype>(0, filters.indexOf(chosenFilter)));
        // A name typed with a known ending keeps that format; otherwise the ending is added.
        const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
        if (formats.contains(suffix))
            format = suffix;
        else
            path += "." + QString(format);
        return SaveChoice{path, format};
    }
    std::optional<QString> chooseTextFile(QWidget* parent, const QString& suggestedName) override {
        QString path = QFileDialog::getSaveFileName(
            parent, QObject::tr("Save Details"), suggestedName, QObject::tr("CSV table (*.csv)"));
        if (path.isEmpty()) return std::nullopt;
        if (QFileInfo(path).suffix().isEmpty()) path += ".csv";
        return path;
    }
};

} // namespace

std::unique_ptr<Printer> qtPrinter();

QList<QByteArray> writablePictureFormats() {
    QList<QByteArray> formats = {"png"};
    for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
        const QByteArray lower = format.toLower();
        if (lower == "jpeg" || lower == "png" || lower == "cur" || lower == "ico") continue;
        if (!formats.contains(lower)) formats << lower;
    }
    return formats;
}

Services qtServices(const QStringList& pictureFolders) {
    Services services;
    services.messageBox = std::make_unique<QtMessageBox>();
    services.beep = std::make_unique<QtBeep>();
    services.pictureFiles = std::make_unique<FolderPictures>(pictureFolders);
    services.clipboard = std::make_unique<QtClipboard>();
    services.saveDialog = std::make_unique<QtSaveDialog>();
    services.printer = qtPrinter();
    services.fileDialog = qtFileDialog();
    services.unsavedQuestion = qtUnsavedQuestion();
    services.dialogRunner = qtDialogRunner();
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
