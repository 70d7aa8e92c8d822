#pragma once

// The pieces the table report and the score report are both written with: the missing-value
// texts, aligned text, delimited lines and JSON values.

#include "analysis_report.h"
#include "report_format.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dalvira::core {

inline constexpr const char* kDeLongNotDefined = "not defined (a group holds a single case)";

// "infinite", "undefined", or the value: in full precision or to four places.
std::string ratioText(const Ratio& ratio, bool fullPrecisionNumbers);

// Name/value lines with the values in one column, three blanks past the longest name.
std::string alignedLines(const std::vector<ReportLine>& lines);
// A table with the first column to the left and the others to the right, two blanks apart.
std::string alignedTable(const std::vector<std::string>& header,
                         const std::vector<std::vector<std::string>>& rows);

// One line of cells; with ',' a cell holding the separator, a quote, a line break or an outer
// blank is quoted, with '\t' such characters become blanks (a paste knows no quoting).
std::string delimitedLine(const std::vector<std::string>& cells, char separator);

// A JSON string of valid UTF-8 (text that is not UTF-8 read as Windows-1252) with every control
// character (C0, DEL and C1) escaped.
std::string jsonString(std::string_view raw);

// JSON values: a number in full precision, null where it is missing or not finite; an interval
// as [low, high]; a ratio divided by 0 as "infinite", 0 / 0 as null.
std::string jsonNumber(double value);
std::string jsonNumber(const std::optional<double>& value);
std::string jsonInterval(const Interval& ci);
std::string jsonInterval(const std::optional<Interval>& ci);
std::string jsonRatio(const Ratio& ratio);

} // namespace dalvira::core
