#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <QByteArray>

#include <map>
#include <memory>
#include <optional>

class QDialog;
class QPainter;
class QWidget;

namespace dalvira::platform {

// What a message is, for the platform's icon: a note, or a warning that something was refused.
enum class MessageKind { Information, Warning };

// A modal box with one text and an OK button; returns once the user has dismissed it.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual void show(QWidget* parent, const QString& text,
                      MessageKind kind = MessageKind::Information) = 0;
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

// The system clipboard, for pictures and text.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The picture, and beside it the same picture as an SVG drawing (image/svg+xml) when `svg`
    // is not empty, so that office and drawing programs that take it paste lines, not pixels.
    virtual void setPicture(const QImage& picture, const QByteArray& svg) = 0;
    virtual void setText(const QString& text) = 0;
};

// Where the user chose to save a picture, in which format, and for a bitmap at how many dots
// per inch (96 draws one pixel per unit of the layout, as on screen).
struct SaveChoice {
    QString path;
    QByteArray format; // "png", "jpg", "tiff", ... and the drawings "svg" and "pdf"
    int dpi = 96;
};

// The save-picture dialog titled `caption`: asks for a file and a format (figureFormats());
// nothing when cancelled. It proposes `suggestedName` with the first format's ending in the
// folder saved to last.
class SaveDialog {
public:
    virtual ~SaveDialog() = default;
    virtual std::optional<SaveChoice> choose(QWidget* parent, const QString& suggestedName,
                                             const QString& caption) = 0;
    // A file for a table of text (CSV); the ".csv" ending is added to a name typed without one
    // before the dialog asks whether to replace an existing file.
    virtual std::optional<QString> chooseTextFile(QWidget* parent,
                                                  const QString& suggestedName) = 0;
};

// Why a print job did not come out: the PDF file it was writing (empty for a printer) and the
// reason in words.
struct PrintFailure {
    QString file;
    QString reason;

    // What the user is told, the same for whatever was being printed ("graph", "Description").
    QString message(const QString& subject) const {
        return file.isEmpty() ? QString("The %1 could not be printed: %2.").arg(subject, reason)
                              : QString("The %1 could not be printed to \"%2\": %3.")
                                    .arg(subject, file, reason);
    }
};

// Pages of one print job, drawn in units of 1/72 inch from the printable area's top-left
// corner. Nothing is final until finish() says the pages went out.
class PrintJob {
public:
    virtual ~PrintJob() = default;
    virtual QPainter& painter() = 0;
    virtual bool newPage() = 0;
    // Ends the job; a PDF file appears only when every byte of it was written.
    virtual std::optional<PrintFailure> finish() = 0;
};

// The print dialog: a job to draw on, or nothing when the user cancels. Printing to a file
// proposes `suggestedName` with ".pdf" in the folder saved to last.
class Printer {
public:
    virtual ~Printer() = default;
    virtual std::unique_ptr<PrintJob> begin(QWidget* parent, const QString& suggestedName = {}) = 0;
};

// Prints without a dialog into a PDF file on Letter paper with half-inch margins.
class PdfFilePrinter final : public Printer {
public:
    explicit PdfFilePrinter(QString path) : path_(std::move(path)) {}
    std::unique_ptr<PrintJob> begin(QWidget* parent, const QString& suggestedName = {}) override;

private:
    QString path_;
};

// The picture formats this machine can write, PNG first.
QList<QByteArray> writablePictureFormats();

// The open and save dialogs for data files: the chosen path, or nothing when cancelled.
// `filter` is in QFileDialog's form ("Tables (*.csv);;All files (*)"). Save gives a name typed
// without an ending the filter's ending before it asks whether to replace a file, and names a
// file the program read from (noteFileRead) in that question.
class FileDialog {
public:
    virtual ~FileDialog() = default;
    virtual std::optional<QString> open(QWidget* parent, const QString& caption,
                                        const QString& folder, const QString& filter) = 0;
    virtual std::optional<QString> save(QWidget* parent, const QString& caption,
                                        const QString& proposedPath, const QString& filter) = 0;
};

// The question put before changes are lost: keep them by saving, let them go, or stop.
enum class UnsavedChoice { Save, Discard, Cancel };
class UnsavedQuestion {
public:
    virtual ~UnsavedQuestion() = default;
    virtual UnsavedChoice ask(QWidget* parent, const QString& text) = 0;
};

// Runs a dialog a window has built until the user closes it; true when it was accepted.
class DialogRunner {
public:
    virtual ~DialogRunner() = default;
    virtual bool run(QDialog& dialog) = 0;
};

std::unique_ptr<FileDialog> qtFileDialog();
std::unique_ptr<UnsavedQuestion> qtUnsavedQuestion();
std::unique_ptr<DialogRunner> qtDialogRunner();

// Every seam the windows reach the desktop through. The application installs the Qt ones;
// tests install recording doubles so nothing ever waits on a real dialog.
struct Services {
    std::unique_ptr<MessageBox> messageBox;
    std::unique_ptr<Beep> beep;
    std::unique_ptr<PictureFiles> pictureFiles;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<SaveDialog> saveDialog;
    std::unique_ptr<Printer> printer;
    std::unique_ptr<FileDialog> fileDialog;
    std::unique_ptr<UnsavedQuestion> unsavedQuestion;
    std::unique_ptr<DialogRunner> dialogRunner;
};

// The Qt services; pictures are looked for in each folder in turn.
Services qtServices(const QStringList& pictureFolders);

// Keeps each picture once it has been found; a missing one is looked for again next time.
class PictureCache {
public:
    QImage get(PictureFiles* files, const QString& fileName);

private:
    std::map<QString, QImage> found_;
};

} // namespace dalvira::platform
