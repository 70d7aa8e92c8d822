/*
 * Turns what the core found in a score file into the translated phrases windows ask with: counts,
 * scores, column names, status values with their lines and cells that read two ways. It also maps
 * a place in the decimal-mark choice to a mark and folds that mark into a column's reading. Every
 * text is translated under the "ScoreQuestions" context.
 */
#include "score_questions.h"
#include "widget_parts.h"

#include "core/text/number_text.h"

#include <QCoreApplication>
#include <QStringList>

namespace dalvira::scorefile {
namespace {

QString tr(const char* source) {
    return QCoreApplication::translate("ScoreQuestions", source);
}

} // namespace

QString countText(std::int64_t count) {
    return text(core::integerText(count));
}

QString scoreText(double score) {
    return QString::number(score, 'g', 12);
}

QString columnName(const core::ColumnSummary& column, int index) {
    // A column without a header is numbered from 1, so index 0 gives "column 1"; a named one is
    // shown in curly quotes.
    return column.name.empty() ? tr("column %1").arg(index + 1)
                               : QString("\u201c%1\u201d").arg(text(column.name));
}

QString valuesWithLines(const std::vector<core::StatusValueCount>& values) {
    QStringList out;
    // A value on exactly one line gets the singular wording; any other count names the first of
    // its lines.
    for (const core::StatusValueCount& value : values)
        out << (value.lines == 1 ? tr("\u201c%1\u201d (1 line, line %2)")
                                       .arg(text(value.text))
                                       .arg(value.firstLine)
                                 : tr("\u201c%1\u201d (%2 lines, the first on line %3)")
                                       .arg(text(value.text), countText(value.lines))
                                       .arg(value.firstLine));
    return out.join(", ");
}

QString leaveOutCaption(std::int64_t lines) {
    // One line takes the singular caption; any other count is written with its thousands grouped.
    return lines == 1
               ? tr("&Leave out the line with another status value")
               : tr("&Leave out the %1 lines with other status values").arg(countText(lines));
}

QString twoWayCells(const std::vector<core::NumberLayout::Example>& cells) {
    QStringList out;
    for (const core::NumberLayout::Example& e : cells)
        out << tr("\u201c%1\u201d (line %2) is %3 with a decimal point, %4 with a decimal comma")
                   .arg(text(e.text))
                   .arg(e.line)
                   .arg(scoreText(e.asPoint), scoreText(e.asComma));
    return out.join("; ");
}

QStringList markNames() {
    return {tr("Point"), tr("Comma")};
}

std::optional<core::DecimalMark> markAt(int index) {
    // A negative place (nothing chosen) gives none; 0 is Point and any other place Comma, in the
    // order markNames() lists them.
    if (index < 0) return std::nullopt;
    return index == 0 ? core::DecimalMark::Point : core::DecimalMark::Comma;
}

core::ColumnNumbers readWithMark(const core::ColumnSummary& column, core::DecimalMark mark) {
    core::ColumnNumbers reading = column.reading;
    reading.mark = mark;
    // Marking the reading settled and "chosen" records that the user answered what the column left
    // open.
    reading.settled = true;
    // The column's layouts are indexed by the mark's enum value, so grouping follows the chosen
    // mark's reading.
    reading.grouped = column.layout.layout[static_cast<std::size_t>(mark)].grouped;
    reading.how = "chosen";
    return reading;
}

} // namespace dalvira::scorefile
