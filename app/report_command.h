#pragma once

#include "core/input/score_import.h"
#include "core/report/marker_report.h"

#include <array>
#include <iosfwd>
#include <string>

namespace dalvira {

// Exit statuses of a report run.
inline constexpr int kReportDone = 0;
inline constexpr int kReportTableStops = 1; // Calculate would stop, or the data cannot be used
inline constexpr int kReportUnreadable = 2; // no file, not a table, or a bad command line

// Flushes the report to `out`: kReportDone, or kReportTableStops with the reason on `err` when
// it could not be written whole (a full disk, a closed pipe).
int written(std::ostream& out, std::ostream& err);

// What the report of one test adds when asked: the bootstrap, partial area and predictive values,
// and every threshold in CSV and JSON.
struct OneTestOptions {
    core::MarkerRequest marker;
    bool allThresholds = false;
};

// Reads the table in `fileName` ("-" for `in`), and prints its report in `format` ("text",
// "csv" or "json") on `out`; messages go to `err`. Needs no display and no application object.
int runReport(const std::string& fileName, const std::string& format, std::istream& in,
              std::ostream& out, std::ostream& err, const OneTestOptions& options = {});

// A report on raw scores: the file ("-" for standard input), the columns and coding as given,
// and the number of categories (5 to 10; 0 for the most that all hold cases).
struct ScoresReportRequest {
    std::string file;
    core::ImportRequest import;
    int categories = 0;
};

// Reads scored cases, says what it read, groups them as the import dialog does and reports the
// table.
// `options` apply when the file holds one score column.
int runScoresReport(const ScoresReportRequest& request, const std::string& format, std::istream& in,
                    std::ostream& out, std::ostream& err, const OneTestOptions& options = {});

// Two tables or two score files (or one of each) compared as independent samples; a score file
// is read with `scoreOptions` (its decimal mark, the lines of other status values left out).
int runCompareReport(const std::array<std::string, 2>& files, const std::string& format,
                     std::istream& in, std::ostream& out, std::ostream& err,
                     const core::ImportRequest& scoreOptions = {});

} // namespace dalvira
