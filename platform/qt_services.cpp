#include "services.h"

#include "figure_file.h"
#include "file_saving.h"
#include "picture_file.h"
#include "save_questions.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>

namespace dalvira::platform {
namespace {

class QtMessageBox final : public MessageBox {
public:
    void show(QWidget* parent, const QString& text, MessageKind kind) override {
        const QMessageBox::Icon icon =
            kind == MessageKind::Warning ? QMessageBox::Warning : QMessageBox::Information;
        QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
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
            // A reader given a file that is not there complains on standard error; the next
            // folder is simply tried.
            const QString path = QDir(folder).filePath(fileName);
            if (!QFileInfo(path).isFile()) continue;
            QImageReader reader(path);
            // Read as the format its name says. Guessing from the content would load and
            // probe every image plug-in, which costs memory for pictures we ship ourselves.
            reader.setFormat(QFileInfo(fileName).suffix().toLatin1());
            reader.setAutoDetectImageFormat(false);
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
    void setPicture(const QImage& picture, const QByteArray& svg) override {
        auto* data = new QMimeData;
        data->setImageData(picture);
        if (!svg.isEmpty()) data->setData("image/svg+xml", svg);
        QApplication::clipboard()->setMimeData(data); // the clipboard owns it
    }
    void setText(const QString& text) override { QApplication::clipboard()->setText(text); }
};

// The file dialog settles the final name before it lets go, so that its own question about
// replacing a file is asked about the file that will really be written.
class PictureFileDialog final : public QFileDialog {
public:
    PictureFileDialog(QWidget* parent, const QString& suggestedName, const QString& caption)
        : QFileDialog(parent, caption), formats_(figureFormats()) {
        setObjectName("SaveDialog");
        setAcceptMode(AcceptSave);
        setFileMode(AnyFile);
        // Qt's own dialog, so that the name is settled here on every desktop.
        setOption(DontUseNativeDialog);
        QStringList filters;
        for (const FigureFormat& format : formats_)
            filters << format.filter();
        setNameFilters(filters);
        setDirectory(proposedFolder());
        selectFile(suggestedName + "." + QString(formats_.value(0).format));
    }

    SaveChoice choice() const { return choice_; }

    void accept() override {
        // The name field is what the user confirms: picking a file in the list fills it in.
        const auto* field = findChild<QLineEdit*>("fileNameEdit");
        const QString text = field ? field->text().trimmed() : QString();
        const QString typed = text.isEmpty() ? QString() : QDir(directory()).absoluteFilePath(text);
        if (typed.isEmpty() || QFileInfo(typed).isDir()) return QFileDialog::accept();
        const qsizetype filter = nameFilters().indexOf(selectedNameFilter());
        const FigureName name =
            resolveFigureName(typed, formats_.value(std::max<qsizetype>(0, filter)), formats_);
        if (!name.problem.isEmpty()) {
            QMessageBox::warning(this, windowTitle(), name.problem);
            return;
        }
        // The question is about the file that will really be written, ending and all.
        if (!mayReplaceFile(this, windowTitle(), name.path)) return;
        choice_ = {name.path, name.format.format, name.format.dpi};
        QDialog::accept();
    }

private:
    QList<FigureFormat> formats_;
    SaveChoice choice_;
};

class QtSaveDialog final : public SaveDialog {
public:
    std::optional<SaveChoice> choose(QWidget* parent, const QString& suggestedName,
                                     const QString& caption) override {
        PictureFileDialog dialog(parent, suggestedName, caption);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        const SaveChoice choice = dialog.choice();
        rememberFolder(QFileInfo(choice.path).absolutePath());
        return choice;
    }
    std::optional<QString> chooseTextFile(QWidget* parent, const QString& suggestedName) override {
        const auto path = askSavePath(parent, QObject::tr("Save Details"),
                                      QDir(proposedFolder()).filePath(suggestedName),
                                      QObject::tr("CSV table (*.csv)"));
        if (path) rememberFolder(QFileInfo(*path).absolutePath());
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
