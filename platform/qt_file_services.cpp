/*
 * Qt versions of the data-file dialogs, the unsaved-changes question and the dialog runner, plus
 * the replace question and save-path prompt shared by all the save dialogs. askSavePath runs
 * DataFileDialog, whose accept() adds a filter's ending to the typed name and asks mayReplaceFile
 * before it closes. The open dialog records each file it returns as read, so a later replace
 * question about that file says what came from it. The factories at the end hand each service out
 * behind its interface.
 */
#include "file_saving.h"
#include "save_questions.h"
#include "services.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace dalvira::platform {
namespace {

// The ending a filter's first pattern gives: "csv" for "Tables (*.csv)", nothing for "(*)".
QString endingOf(const QString& filter) {
    // The capture stops at whitespace, semicolons, parentheses and wildcards, so "Tables (*.csv
    // *.txt)" gives "csv" while "(*)" and "*.*" give nothing.
    static const QRegularExpression pattern(R"(\*\.([^\s;()*?]+))");
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Settles the final name before it lets go, so that the question about replacing a file is
// asked about the file that will really be written.
class DataFileDialog final : public QFileDialog {
public:
    DataFileDialog(QWidget* parent, const QString& caption, const QString& proposedPath,
                   const QString& filter)
        : QFileDialog(parent, caption, QString(), filter) {
        setObjectName("SaveFileDialog");
        setAcceptMode(AcceptSave);
        setFileMode(AnyFile);
        // Qt's own dialog, so that the name is settled here on every desktop.
        setOption(DontUseNativeDialog);
        selectFile(proposedPath);
    }

    QString chosen() const { return chosen_; }

    void accept() override {
        // The name field is what the user confirms: picking a file in the list fills it in.
        const auto* field = findChild<QLineEdit*>("fileNameEdit");
        const QString text = field ? field->text().trimmed() : QString();
        // A relative name is taken inside the folder the dialog shows; an absolute one stays as
        // typed.
        const QString typed = text.isEmpty() ? QString() : QDir(directory()).absoluteFilePath(text);
        // An empty name or a folder name is left to QFileDialog's own handling; chosen_ stays
        // empty then, which askSavePath reads as no choice.
        if (typed.isEmpty() || QFileInfo(typed).isDir()) return QFileDialog::accept();
        QString path = typed;
        // Example: "report" with "All files (*)" selected among "Tables (*.csv);;All files (*)"
        // gets nothing from the selected filter, then "csv" from the first, giving "report.csv". A
        // name such as "report.v2" already has an ending and gets none.
        if (QFileInfo(path).suffix().isEmpty()) {
            QString ending = endingOf(selectedNameFilter());
            for (const QString& filter : nameFilters())
                if (ending.isEmpty()) ending = endingOf(filter);
            if (!ending.isEmpty()) path += "." + ending;
        }
        // Returning without accepting keeps the dialog open, so a No lets the user pick another
        // name.
        if (!mayReplaceFile(this, windowTitle(), path)) return;
        chosen_ = path;
        // QDialog::accept closes the dialog with the path settled here, without QFileDialog
        // handling the name a second time.
        QDialog::accept();
    }

private:
    QString chosen_;
};

class QtFileDialog final : public FileDialog {
public:
    std::optional<QString> open(QWidget* parent, const QString& caption, const QString& folder,
                                const QString& filter) override {
        QFileDialog dialog(parent, caption, folder, filter);
        dialog.setObjectName("OpenFileDialog");
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString path = dialog.selectedFiles().constFirst();
        // Whatever is opened is read; a caller that knows what it read says it more exactly.
        if (whatWasReadFrom(path).isEmpty()) noteFileRead(path, QObject::tr("data"));
        return path;
    }
    std::optional<QString> save(QWidget* parent, const QString& caption,
                                const QString& proposedPath, const QString& filter) override {
        return askSavePath(parent, caption, proposedPath, filter);
    }
};

class QtUnsavedQuestion final : public UnsavedQuestion {
public:
    UnsavedChoice ask(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), text,
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
        box.setObjectName("UnsavedQuestion");
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        // Closing the box by its window frame, or any other result, counts as Cancel, so nothing
        // is saved or discarded by accident.
        switch (box.exec()) {
        case QMessageBox::Save:
            return UnsavedChoice::Save;
        case QMessageBox::Discard:
            return UnsavedChoice::Discard;
        default:
            return UnsavedChoice::Cancel;
        }
    }
};

class QtDialogRunner final : public DialogRunner {
public:
    bool run(QDialog& dialog) override { return dialog.exec() == QDialog::Accepted; }
};

} // namespace

bool mayReplaceFile(QWidget* parent, const QString& caption, const QString& path) {
    const QFileInfo file(path);
    // A missing file needs no question, so nothing is shown.
    if (!file.exists()) return true;
    // Looked up by the file's canonical key, so the note is found however the path is spelled.
    const QString what = whatWasReadFrom(path);
    const QString question =
        what.isEmpty()
            ? QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(file.fileName())
            : QObject::tr("%1 already exists, and Dalvira read %2 from it.\nDo you want to "
                          "replace it?")
                  .arg(file.fileName(), what);
    return QMessageBox::warning(parent, caption, question, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> askSavePath(QWidget* parent, const QString& caption,
                                   const QString& proposedPath, const QString& filter) {
    DataFileDialog dialog(parent, caption, proposedPath, filter);
    // Cancelling, and a close with no name settled, both come back as nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.chosen().isEmpty()) return std::nullopt;
    return dialog.chosen();
}

// Each call makes a new object; none share state beyond the file-read record in file_saving.
std::unique_ptr<FileDialog> qtFileDialog() {
    return std::make_unique<QtFileDialog>();
}
std::unique_ptr<UnsavedQuestion> qtUnsavedQuestion() {
    return std::make_unique<QtUnsavedQuestion>();
}
std::unique_ptr<DialogRunner> qtDialogRunner() {
    return std::make_unique<QtDialogRunner>();
}

} // namespace dalvira::platform
