#pragma once

#include "core/report/report_document.h"
#include "core/report/report_writing.h"
#include "core/stats/analysis_report.h"
#include "core/text/number_text.h"

#include <string>
#include <string_view>
#include <vector>

namespace dalvira::core {

// The area, its SEs, intervals, z and p.
std::vector<ReportLine> summaryLines(const AnalysisReport& report);
// The binormal fit's values, or one line with the reason there is none.
std::vector<ReportLine> binormalLines(const AnalysisReport& report);
// The per-cut-score table for reading: a header and one row per cut score.
std::vector<std::string> cutScoreHeader();
std::vector<std::vector<std::string>> cutScoreRows(const AnalysisReport& report);

// A number to four places as the windows show them (".8329"); an interval ".8329 to .9534".
std::string readable(double value);
std::string readable(const Interval& interval);

// The report of a table's analysis as a document section: its values, the table by cut score,
// the binormal fit, the warnings and the notes on method.
struct MarkerFindings;
// With the bootstrap, partial area and predictive values when `marker` holds them.
Section reportSection(const AnalysisReport& report, const MarkerFindings* marker = nullptr);

// The whole report as aligned plain text.
std::string reportText(const AnalysisReport& report);
// Name/value lines of full-precision values, the same keys as the JSON form, an empty line, then
// the per-cut-score table with its header: CSV with ',' (fields quoted where needed), and with
// '\t' the tab-separated text a spreadsheet takes from the clipboard.
std::string reportDelimited(const AnalysisReport& report, char separator);
std::string reportJson(const AnalysisReport& report);

// How the rank test's p was found: "exact" or "normal approximation with tie correction".
std::string rankTestMethod(const RankTest& test);
// The test of area .5 as the values of a report: z, p with its method, or why there is none.
void addRankTest(Section& section, const std::optional<RankTest>& rank,
                 const std::string& notDefined);

} // namespace dalvira::core
