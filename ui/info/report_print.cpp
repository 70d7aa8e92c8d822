#include "report_print.h"

#include "core/report/method_notes.h"
#include "core/report/report_format.h"
#include "core/report/score_report_format.h"
#include "platform/drawing_surface.h"
#include "printed_document.h"
#include "report_plot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace dalvira {
namespace {

constexpr int kTextSize = 10;
constexpr int kLargestTableSize = 9;
constexpr int kSmallestTableSize = 5;
constexpr double kColumnGap = 8;
constexpr int kPlotSide = 260;

QFont printFont(int size, bool bold = false) {
    QFont font = platform::fontForFamily("Helvetica");
    font.setPixelSize(size);
    font.setBold(bold);
    return font;
}

// Adds one block of text; unless it `wraps`, it stays one line whatever its length.
void addBlock(QTextCursor& cursor, const QString& text, const QFont& font,
              const QList<QTextOption::Tab>& tabs = {}, bool wraps = false, double space = 0) {
    QTextBlockFormat block;
    block.setTabPositions(tabs);
    block.setNonBreakableLines(!wraps);
    block.setTopMargin(space);
    QTextCharFormat characters;
    characters.setFont(font);
    if (cursor.document()->isEmpty()) {
        cursor.setBlockFormat(block);
        cursor.setBlockCharFormat(characters);
    } else {
        cursor.insertBlock(block, characters);
    }
    cursor.insertText(text, characters);
}

// Name and value lines, the values lined up after the longest name.
void addLines(QTextCursor& cursor, const std::vector<core::ReportLine>& lines) {
    const QFont font = printFont(kTextSize);
    double labels = 0;
    for (const core::ReportLine& line : lines)
        labels = std::max(
            labels, QFontMetricsF(font).horizontalAdvance(QString::fromStdString(line.label)));
    const QList<QTextOption::Tab> tabs{
        QTextOption::Tab(labels + 2 * kColumnGap, QTextOption::LeftTab)};
    for (const core::ReportLine& line : lines)
        addBlock(cursor, QString::fromStdString(line.label + "\t" + line.value), font, tabs);
}

// A table of numbers, the first column at the left and the others right-aligned in their
// columns, in the largest size up to 9 at which the widest row fits the page.
void addTable(QTextCursor& cursor, std::vector<std::vector<std::string>> rows,
              std::vector<std::string> header) {
    rows.insert(rows.begin(), std::move(header));
    QFont font;
    QList<QTextOption::Tab> tabs;
    for (int size = kLargestTableSize; size >= kSmallestTableSize; --size) {
        font = printFont(size);
        const QFontMetricsF metrics(font);
        std::vector<double> widths(rows.front().size(), 0.0);
        for (const auto& row : rows)
            for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c)
                widths[c] =
                    std::max(widths[c], metrics.horizontalAdvance(QString::fromStdString(row[c])));
        tabs.clear();
        double right = widths[0];
        for (std::size_t c = 1; c < widths.size(); ++c) {
            right += kColumnGap + widths[c];
            tabs.append(QTextOption::Tab(right, QTextOption::RightTab));
        }
        if (right <= kPrintWidth) break;
    }
    for (const auto& row : rows) {
        QStringList cells;
        for (const std::string& cell : row)
            cells << QString::fromStdString(cell);
        addBlock(cursor, cells.join('\t'), font, tabs);
    }
}

} // namespace

std::vector<core::ReportLine> importedScoreLines(const ImportedScores& scores) {
    std::vector<core::ReportLine> lines;
    for (const core::SourceField& field : scores.source)
        lines.push_back({field.label, field.value});
    QStringList ranges;
    const core::CategoryTable& grouped = scores.grouped;
    for (std::size_t k = 0; k < grouped.categories(); ++k) {
        const double lowest = grouped.from[k], highest = grouped.to[k];
        ranges << QString("%1: %2").arg(k + 1).arg(
            lowest == highest
                ? QString::number(lowest, 'g', 12)
                : QString("%1 to %2")
                      .arg(QString::number(lowest, 'g', 12), QString::number(highest, 'g', 12)));
    }
    if (!scores.withoutTable())
        lines.push_back({"Categories (scores)", ranges.join("; ").toStdString()});
    return lines;
}

std::unique_ptr<QTextDocument> printedReport(const core::AnalysisReport& report,
                                             const ImportedScores* scores) {
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    document->setTextWidth(kPrintWidth);
    QTextCursor cursor(document.get());
    const QFont heading = printFont(kTextSize + 2, true);
    const QFont text = printFont(kTextSize);
    const auto addList = [&](const char* heading, const std::vector<std::string>& items) {
        if (items.empty()) return;
        addBlock(cursor, heading, printFont(kTextSize, true), {}, false, 12);
        for (const std::string& item : items)
            addBlock(cursor, QString::fromUtf8("\u2013 ") + QString::fromStdString(item), text, {},
                     true);
    };

    // The raw scores come first on paper as on screen: the table below is their grouping.
    if (scores) {
        addBlock(cursor, "The raw scores, ungrouped", heading);
        addLines(cursor, importedScoreLines(*scores));
        addLines(cursor, core::scoreSummaryLines(scores->analysis));
        addList("Warnings", scores->analysis.warnings);
        addBlock(cursor, "By threshold", printFont(kTextSize, true), {}, false, 12);
        addTable(cursor,
                 core::thresholdRows(scores->analysis, core::readableThresholds(scores->analysis)),
                 core::thresholdHeader());
        addList("Methods", core::scoreMethodNotes());
        addBlock(cursor, "The grouped table", heading, {}, false, 18);
    }

    addBlock(cursor,
             QString::fromStdString("ROC analysis" +
                                    (report.table.title.empty() ? "" : ": " + report.table.title)),
             heading);
    addLines(cursor, core::summaryLines(report));
    addBlock(cursor, "By cut score", printFont(kTextSize, true), {}, false, 12);
    addBlock(cursor,
             "Positive when rated in this category or higher; * best J; exact intervals are "
             "Clopper-Pearson, log intervals by the log method.",
             text, {}, true);
    addTable(cursor, core::cutScoreRows(report), core::cutScoreHeader());
    addBlock(cursor, "Binormal fit (maximum likelihood)", printFont(kTextSize, true), {}, false,
             12);
    addLines(cursor, core::binormalLines(report));

    addBlock(cursor, {}, text, {}, false, 12);
    insertFigure(cursor, reportPlotFigure(report, kPlotSide,
                                          scores ? core::curvePoints(scores->analysis, 0.002)
                                                 : std::vector<std::pair<double, double>>{}));
    addList("Warnings", report.warnings);
    addList("Methods", core::tableMethodNotes());
    return document;
}

} // namespace dalvira
