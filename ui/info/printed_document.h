#pragma once

#include <QtGlobal>

#include <cstddef>
#include <optional>
#include <vector>

class QPainter;
class QTextCursor;
class QTextDocument;

namespace dalvira {

namespace platform {
class PrintJob;
struct PrintFailure;
struct Figure;
} // namespace platform

// Page layout of a printed document, in points from the printable area's top-left corner: a
// 7.5 x 9 inch area, text 492 wide from (36, 36), each page's part at most 600 high.
inline constexpr double kPrintWidth = 540 - 48;
inline constexpr double kPrintLeft = 36;
inline constexpr double kPrintTop = 36;
inline constexpr double kPrintHeight = 648 - 48;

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

// Puts `figure` into the document at the cursor as one character as large as the figure, drawn
// as lines and text wherever its line falls on a page (sizes in points on paper).
void insertFigure(QTextCursor& cursor, const platform::Figure& figure);

// Prints `document`, laid out to the printed width, on as many pages as it needs, each line on
// one page only; ends the job and returns why it failed, if it did.
std::optional<platform::PrintFailure> printDocument(platform::PrintJob& job,
                                                    QTextDocument& document);

} // namespace dalvira
