#include "services.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace dalvira::platform {
namespace {

class QtFileDialog final : public FileDialog {
public:
    std::optional<QString> open(QWidget* parent, const QString& caption, const QString& folder,
                                const QString& filter) override {
        QFileDialog dialog(parent, caption, folder, filter);
        dialog.setObjectName("OpenFileDialog");
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return run(dialog);
    }
    std::optional<QString> save(QWidget* parent, const QString& caption,
                                const QString& proposedPath, const QString& filter) override {
        QFileDialog dialog(parent, caption, QString(), filter);
        dialog.setObjectName("SaveFileDialog");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // A name typed without an ending gets the table's.
        dialog.setDefaultSuffix("csv");
        dialog.selectFile(proposedPath);
        return run(dialog);
    }

private:
    static std::optional<QString> run(QFileDialog& dialog) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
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
