#include "services.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace dalvira::platform {
namespace {

class PrinterJob final : public PrintJob {
public:
    explicit PrinterJob(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {
        painter_.begin(printer_.get());
        scaleToPoints();
    }
    ~PrinterJob() override { painter_.end(); }
    QPainter& painter() override { return painter_; }
    bool newPage() override {
        if (!printer_->newPage()) return false;
        scaleToPoints();
        return true;
    }

private:
    // Layouts are given in points; the printer works in its own dots.
    void scaleToPoints() {
        painter_.resetTransform();
        const qreal scale = printer_->resolution() / 72.0;
        painter_.scale(scale, scale);
    }

    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
};

class QtPrinter final : public Printer {
public:
    std::unique_ptr<PrintJob> begin(QWidget* parent) override {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(printer.get(), parent);
        dialog.setObjectName("PrintDialog");
        if (dialog.exec() != QDialog::Accepted) return nullptr;
        return std::make_unique<PrinterJob>(std::move(printer));
    }
};

} // namespace

std::unique_ptr<PrintJob> PdfFilePrinter::begin(QWidget*) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path_);
    printer->setPageSize(QPageSize(QPageSize::Letter));
    return std::make_unique<PrinterJob>(std::move(printer));
}

std::unique_ptr<Printer> qtPrinter() {
    return std::make_unique<QtPrinter>();
}

} // namespace dalvira::platform
