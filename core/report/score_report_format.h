#pragma once

#include "core/report/report_format.h"
#include "core/stats/roc_comparison.h"
#include "core/stats/score_analysis.h"

#include <array>
#include <cstddef>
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

// The analysis as a document section: its values, warnings, notes on method and every
// threshold (people read the readable ones). The thresholds are walked when written, so the
// section must not outlive `analysis`.
// CSV and JSON list every threshold only when `allThresholds`; else those people read and about
// kListedThresholds more, evenly spread along the curve. With the bootstrap, partial area and
// predictive values (a PPV and NPV in every threshold row) when `marker` holds them.
inline constexpr std::size_t kListedThresholds = 100;
struct MarkerFindings;
Section scoreSection(const ScoreAnalysis& analysis, const MarkerFindings* marker = nullptr,
                     bool allThresholds = false);

// The whole analysis as aligned plain text with the readable thresholds; as name/value lines,
// an empty line and every threshold (',' quotes where needed, '\t' gives the text a spreadsheet
// takes from the clipboard); and as one JSON document with one line per threshold.
std::string scoreReportText(const ScoreAnalysis& analysis);
std::string scoreReportDelimited(const ScoreAnalysis& analysis, char separator);
std::string scoreReportJson(const ScoreAnalysis& analysis);

// --- The comparison of two areas --------------------------------------------------------------

// `names` are how the two tests are called in the text ("test_a", a file name...).
using TestNames = std::array<std::string, 2>;

// The test in words: "The areas differ by .0831, 95% CI -.0179 to .1841, p .1070.", or why
// there is no test.
std::string comparisonSentence(const AreaComparison& comparison);
std::string comparisonText(const AreaComparison& comparison, const TestNames& names);
// The comparison as a document section under "comparison": its values, the sentence, the
// warnings and the notes on method.
Section comparisonSection(const AreaComparison& comparison, const TestNames& names);
std::string comparisonDelimited(const AreaComparison& comparison, char separator);
// The comparison's values as one JSON document.
std::string comparisonJson(const AreaComparison& comparison);

} // namespace dalvira::core
