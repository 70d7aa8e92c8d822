#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace dalvira {

// Exit statuses of a report run.
inline constexpr int kReportDone = 0;
inline constexpr int kReportTableStops = 1; // Calculate would stop on this table
inline constexpr int kReportUnreadable = 2; // no file, not a table, or a bad command line

// Reads the table in `fileName` ("-" for `in`), and prints its report in `format` ("text",
// "csv" or "json") on `out`; messages go to `err`. Needs no display and no application object.
int runReport(const std::string& fileName, const std::string& format, std::istream& in,
              std::ostream& out, std::ostream& err);

// Reads scored cases from `fileName` ("-" for `in`), groups them into `categories` (5 to 10;
// 0 for the most that all hold cases) as the import dialog does, and reports the table; lines
// that cannot be read and the area of the ungrouped scores go to `err`.
int runScoresReport(const std::string& fileName, int categories, const std::string& format,
                    std::istream& in, std::ostream& out, std::ostream& err);

} // namespace dalvira
