#include "services.h"

#include "file_saving.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>

namespace dalvira::platform {
namespace {

// Layouts are given in points; the device works in its own dots.
void scaleToPoints(QPainter& painter, int resolution) {
    painter.resetTransform();
    const qreal scale = resolution / 72.0;
    painter.scale(scale, scale);
}

// A job on a real printer: the printer's own state tells whether the pages went out.
class PrinterJob final : public PrintJob {
public:
    explicit PrinterJob(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {
        if (painter_.begin(printer_.get())) scaleToPoints(painter_, printer_->resolution());
    }
    QPainter& painter() override { return painter_; }
    bool newPage() override {
        if (!printer_->newPage()) return false;
        scaleToPoints(painter_, printer_->resolution());
        return true;
    }
    std::optional<PrintFailure> finish() override {
        const bool started = painter_.isActive();
        const bool ended = started && painter_.end();
        if (ended && printer_->printerState() != QPrinter::Error) return std::nullopt;
        return PrintFailure{
            {},
            started
                ? QString("the printer reported an error")
                : QString("the printer \"%1\" could not be started").arg(printer_->printerName())};
    }

private:
    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
};

// A job into a PDF file. The document is made in memory and the file written beside the target
// and moved into place only when complete, so a failed print never leaves a broken file behind
// or destroys an older one.
class PdfFileJob final : public PrintJob {
public:
    PdfFileJob(const QString& path, const QPageLayout& layout, int resolution)
        : file_(path), resolution_(resolution) {
        // Opened now so that a file that cannot be made fails before anything is drawn.
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
        document_.open(QIODevice::WriteOnly);
        writer_ = std::make_unique<QPdfWriter>(&document_);
        writer_->setPageLayout(layout);
        writer_->setResolution(resolution);
        writer_->setCreator("Dalvira");
        if (painter_.begin(writer_.get())) scaleToPoints(painter_, resolution_);
    }
    QPainter& painter() override { return painter_; }
    bool newPage() override {
        if (!writer_ || !writer_->newPage()) return false;
        scaleToPoints(painter_, resolution_);
        return true;
    }
    std::optional<PrintFailure> finish() override {
        if (!file_.isOpen())
            return PrintFailure{file_.fileName(), withoutFinalDot(file_.errorString())};
        if (!painter_.isActive() || !painter_.end()) {
            file_.cancelWriting();
            return PrintFailure{file_.fileName(), "the page could not be drawn"};
        }
        writer_.reset();
        if (const QString problem = commitWholeFile(file_, document_.data()); !problem.isEmpty())
            return PrintFailure{file_.fileName(), problem};
        return std::nullopt;
    }

private:
    QSaveFile file_;
    int resolution_;
    QBuffer document_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
};

class QtPrinter final : public Printer {
public:
    std::unique_ptr<PrintJob> begin(QWidget* parent, const QString& suggestedName) override {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (!suggestedName.isEmpty())
            printer->setOutputFileName(QDir(proposedFolder()).filePath(suggestedName + ".pdf"));
        // Only the proposed name: the dialog still opens on the system's default printer.
        printer->setOutputFormat(QPrinter::NativeFormat);
        QPrintDialog dialog(printer.get(), parent);
        dialog.setObjectName("PrintDialog");
        if (dialog.exec() != QDialog::Accepted) return nullptr;
        if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
            return std::make_unique<PdfFileJob>(printer->outputFileName(), printer->pageLayout(),
                                                printer->resolution());
        return std::make_unique<PrinterJob>(std::move(printer));
    }
};

} // namespace

std::unique_ptr<PrintJob> PdfFilePrinter::begin(QWidget*, const QString&) {
    const QPageLayout letter(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                             QMarginsF(36, 36, 36, 36), QPageLayout::Point);
    return std::make_unique<PdfFileJob>(path_, letter, 1200);
}

std::unique_ptr<Printer> qtPrinter() {
    return std::make_unique<QtPrinter>();
}

} // namespace dalvira::platform
