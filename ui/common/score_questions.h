#pragma once

#include "core/input/score_import.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// What a score file leaves open, in the words every window that reads one asks it with: the
// import dialog and the Compare window put their own question around these, naming their own
// controls.
namespace dalvira::scorefile {

// A count as the reports write it, its thousands grouped.
QString countText(std::int64_t count);
// A score to twelve significant digits: as written, for any score a file holds.
QString scoreText(double score);
// A score column by its header, or by its number where it has none.
QString columnName(const core::ColumnSummary& column, int index);

// The status values beside the two of a coding, each with its lines:
// "“x” (1 line, line 4), “?” (3 lines, the first on line 9)".
QString valuesWithLines(const std::vector<core::StatusValueCount>& values);
// The caption of the choice to leave out the lines of those values.
QString leaveOutCaption(std::int64_t lines);

// The cells of a score column that read two ways, each as both marks read it.
QString twoWayCells(const std::vector<core::NumberLayout::Example>& cells);
// The decimal marks as a choice of them lists them, and the mark at a place in that list: none
// while nothing is chosen.
QStringList markNames();
std::optional<core::DecimalMark> markAt(int index);
// How a column is read with the mark the user chose, where the column left it open.
core::ColumnNumbers readWithMark(const core::ColumnSummary& column, core::DecimalMark mark);

} // namespace dalvira::scorefile
