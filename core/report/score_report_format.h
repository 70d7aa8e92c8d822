#pragma once

#include "core/report/report_format.h"
#include "core/stats/roc_comparison.h"
#include "core/stats/score_analysis.h"

#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace dalvira::core {

// --- The ungrouped analysis of raw scores ----------------------------------------------------
// Numbers for reading to four places, thresholds in the score's units as they read back
// exactly; CSV and JSON in full precision with every threshold.

// The cases, the area, its SEs, intervals, z and p, the best threshold and the thresholds for
// the fixed sensitivities and specificities.
std::vector<ReportLine> scoreSummaryLines(const ScoreAnalysis& analysis);

// The thresholds a reader is shown: every one when there are at most `most`, else the best, the
// ones for the fixed levels, the first, the last and evenly spaced ones, about `most` in all;
// ascending.
std::vector<std::size_t> readableThresholds(const ScoreAnalysis& analysis, std::size_t most = 25);
std::vector<std::string> thresholdHeader();
// Rows for reading at the given ascending indices; the best threshold is marked " *".
std::vector<std::vector<std::string>> thresholdRows(const ScoreAnalysis& analysis,
                                                    const std::vector<std::size_t>& indices);

// The whole analysis as aligned plain text with the readable thresholds.
std::string scoreReportText(const ScoreAnalysis& analysis);

// Name/value lines, an empty line, then every threshold with its header; ',' quotes where
// needed, '\t' gives the text a spreadsheet takes from the clipboard. Written as it goes, so a
// table of millions of thresholds is never held whole.
void writeScoreDelimited(std::ostream& out, const ScoreAnalysis& analysis, char separator);
std::string scoreReportDelimited(const ScoreAnalysis& analysis, char separator);

// The analysis as one JSON object to be put under a key of a larger document: the opening
// brace is written where the caller stands, the members `indent` + 2 spaces in and the closing
// brace `indent` spaces in, with no newline after it. One line per threshold. A likelihood
// ratio reads "infinite" where its rate divides by 0 and null where it is 0 / 0. `first` are
// members put before the analysis's own: a key and its value written as JSON.
using JsonMembersFirst = std::vector<std::pair<std::string, std::string>>;
void writeScoreJson(std::ostream& out, const ScoreAnalysis& analysis, int indent = 0,
                    const JsonMembersFirst& first = {});
std::string scoreReportJson(const ScoreAnalysis& analysis, int indent = 0);

// --- The comparison of two areas --------------------------------------------------------------

// `names` are how the two tests are called in the text ("test_a", a file name...).
using TestNames = std::array<std::string, 2>;

std::vector<ReportLine> comparisonLines(const AreaComparison& comparison, const TestNames& names);
// The test in words: "The areas differ by .0831, 95% CI -.0179 to .1841, p .1070.", or why
// there is no test.
std::string comparisonSentence(const AreaComparison& comparison);
std::string comparisonText(const AreaComparison& comparison, const TestNames& names);
// Name/value cells in full precision, the keys of the JSON form.
std::vector<std::vector<std::string>> comparisonCells(const AreaComparison& comparison);
std::string comparisonDelimited(const AreaComparison& comparison, char separator);
// The object to go under "comparison", written as writeScoreJson writes its object.
std::string comparisonJson(const AreaComparison& comparison, int indent = 0);

} // namespace dalvira::core
