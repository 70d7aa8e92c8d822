#pragma once

// The pieces the table report and the score report are both written with: the missing-value
// texts, text from outside (titles, file names, column names) made safe for each medium,
// aligned text, delimited lines and JSON values.

#include "core/stats/analysis_report.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dalvira::core {

// One line of the report as people read it: a name and its value, numbers to four places.
struct ReportLine {
    std::string label;
    std::string value;
};

inline constexpr const char* kDeLongNotDefined = "not defined (a group holds a single case)";

// --- Text from outside, one rule per medium ------------------------------------------------
// Every report is valid UTF-8 and no title or name can drive a terminal: text that is not UTF-8
// (a file name or a title from a system writing Windows-1252, as spreadsheets do) is read as
// Windows-1252, and control characters (C0, DEL and C1) never stand for themselves.

bool isUtf8(std::string_view text);
// The text as it is when it is UTF-8, else read as Windows-1252 byte by byte (the five bytes that
// code page leaves unassigned become U+FFFD).
std::string asUtf8(std::string_view text);
// For reading on a terminal: control characters written as escapes ("\t", "\n", "\x1b",
// "\u0085"); nothing else changes.
std::string plainText(std::string_view text);
// One cell of a delimited line: as plainText; with ',' quoted when it holds a comma, a quote or
// an outer blank; with '\t' a tab or a line break becomes a blank (a paste knows no quoting).
std::string delimitedCell(std::string_view text, char separator);
// A JSON string, quotes included, with every control character escaped.
std::string jsonString(std::string_view text);

// "infinite", "undefined", or the value: in full precision or to four places.
std::string ratioText(const Ratio& ratio, bool fullPrecisionNumbers);

// Name/value lines with the values in one column, three blanks past the longest name; every
// text as plainText.
std::string alignedLines(const std::vector<ReportLine>& lines);
// A table with the first column to the left and the others to the right, two blanks apart.
std::string alignedTable(const std::vector<std::string>& header,
                         const std::vector<std::vector<std::string>>& rows);

// One line of cells, each a delimitedCell, joined by the separator.
std::string delimitedLine(const std::vector<std::string>& cells, char separator);

// JSON values: a number in full precision, null where it is not finite; an interval as
// [low, high]; a ratio divided by 0 as "infinite", 0 / 0 as null.
std::string jsonNumber(double value);
std::string jsonInterval(const Interval& ci);
std::string jsonRatio(const Ratio& ratio);

} // namespace dalvira::core
