#include "printed_document.h"

#include "platform/figure_file.h"
#include "platform/services.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextObjectInterface>

#include <algorithm>

namespace dalvira {
namespace {

constexpr int kFigureObject = QTextFormat::UserObject + 1;
constexpr int kFigureIndex = QTextFormat::UserProperty + 1;

// The figures inside one document: the text layout asks each for its size and has it drawn
// where its line falls on a page.
class FigureObjects final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;
    int add(const platform::Figure& figure) {
        figures_.push_back(figure);
        return static_cast<int>(figures_.size()) - 1;
    }
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override {
        return QSizeF(figureOf(format).size);
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                    const QTextFormat& format) override {
        painter->save();
        painter->translate(rect.topLeft());
        figureOf(format).paint(*painter);
        painter->restore();
    }

private:
    const platform::Figure& figureOf(const QTextFormat& format) const {
        return figures_.at(static_cast<std::size_t>(format.intProperty(kFigureIndex)));
    }
    std::vector<platform::Figure> figures_;
};

// Every laid-out line of the document in reading order, with its block's layout.
template <class Visit> void forEachLine(QTextDocument& document, Visit visit) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextLayout* text = block.layout();
        for (int i = 0; i < text->lineCount(); ++i)
            visit(*text, text->lineAt(i));
    }
}

} // namespace

void insertFigure(QTextCursor& cursor, const platform::Figure& figure) {
    QTextDocument* document = cursor.document();
    auto* figures = document->findChild<FigureObjects*>();
    if (!figures) {
        figures = new FigureObjects(document);
        document->documentLayout()->registerHandler(kFigureObject, figures);
    }
    QTextCharFormat format;
    format.setObjectType(kFigureObject);
    format.setProperty(kFigureIndex, figures->add(figure));
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
}

std::vector<PrintBlock> printBlocks(QTextDocument& document, double pageHeight) {
    struct Line {
        double top, bottom;
    };
    std::vector<Line> lines;
    document.size(); // lays the whole document out
    forEachLine(document, [&](const QTextLayout& text, const QTextLine& line) {
        const double top = text.position().y() + line.y();
        lines.push_back({top, top + line.height()});
    });
    std::vector<PrintBlock> blocks;
    std::size_t next = 0;
    while (next < lines.size()) {
        const double top = lines[next].top;
        std::size_t end = next + 1; // always at least one line
        while (end < lines.size() && lines[end].bottom - top <= pageHeight)
            ++end;
        // A line taller than the page is cut at the page's foot rather than printed forever.
        blocks.push_back({top, std::min(lines[end - 1].bottom - top, pageHeight), next, end});
        next = end;
    }
    return blocks;
}

void drawPrintBlock(QPainter& painter, QTextDocument& document, const PrintBlock& block) {
    // Only the page's own lines are drawn: a line drawn and clipped away would still be in
    // the printout's text, twice over at every page break.
    painter.save();
    painter.translate(kPrintLeft, kPrintTop - block.top);
    painter.setClipRect(QRectF(0, block.top, kPrintWidth, block.height));
    painter.setPen(Qt::black);
    std::size_t index = 0;
    forEachLine(document, [&](const QTextLayout& text, const QTextLine& line) {
        if (index >= block.firstLine && index < block.endLine) line.draw(&painter, text.position());
        ++index;
    });
    painter.restore();
}

std::optional<platform::PrintFailure> printDocument(platform::PrintJob& job,
                                                    QTextDocument& document) {
    document.setTextWidth(kPrintWidth);
    const std::vector<PrintBlock> blocks = printBlocks(document, kPrintHeight);
    QPainter& painter = job.painter();
    for (std::size_t i = 0; i < blocks.size() && painter.isActive(); ++i) {
        if (i > 0 && !job.newPage()) break;
        drawPrintBlock(painter, document, blocks[i]);
    }
    return job.finish();
}

} // namespace dalvira

#include "printed_document.moc"
