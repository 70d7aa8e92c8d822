#pragma once

#include "ui/common/menu.h"

#include <QMainWindow>

class QTextEdit;
class QTextDocument;
class QPainter;

namespace dalvira {

// The explanatory document on ROC methods, read-only (text can be selected and copied) and
// printable.
class DescriptionWnd : public QMainWindow, public MenuClient {
    Q_OBJECT

public:
    static constexpr int kTitleLength = 48; // the title line, shown bold

    static DescriptionWnd* shared();

    explicit DescriptionWnd(QWidget* parent = nullptr);

    QTextEdit* DescribeFld = nullptr;
    QTextEdit* DescribeFld2 = nullptr;

    void Event_Open();
    void Event_Close();
    void Event_EnableMenuItems() override;
    bool ControlMenuItem_Action();
    bool AboutMenuItem_Action();
    bool FilePrint_Action();

    // The document as shipped, lines separated by CR LF.
    static QString documentText();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void AddMenuHandlers();
    void setTablesFixedPitch();
};

// Where the printed pages of a document break: the vertical range of each block, in document
// coordinates, each at most `pageHeight` high and ending between lines. A line taller than a
// page gets a block of its own, so every block moves the print on.
struct PrintBlock {
    double top;
    double height;
    std::size_t firstLine; // the lines of the block, counted through the whole document
    std::size_t endLine;
};
std::vector<PrintBlock> printBlocks(QTextDocument& document, double pageHeight);

// Draws the lines of one block on a page, from the page layout's top-left corner.
void drawPrintBlock(QPainter& painter, QTextDocument& document, const PrintBlock& block);

} // namespace dalvira
