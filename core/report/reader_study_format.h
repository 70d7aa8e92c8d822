#pragma once

#include "core/input/score_import.h"
#include "core/report/report_format.h"
#include "core/stats/reader_study_analysis.h"

#include <string>
#include <vector>

// The reader study's analysis as people read it (aligned text, the window's tables and the
// sentences a paper quotes) and as scripts read it (CSV and JSON in full precision).
namespace dalvira::core {

// The test of equal mean areas in the form a paper quotes: "F(1, 15.26) = 4.46, p = .0517"
// for random readers, "χ²(1) = 5.48, p = .0193" for fixed readers and for one reader; why
// there is no test where the statistic is not defined.
std::string randomReadersSentence(const RandomReaders& random);
std::string chiSquareSentence(const std::optional<double>& chiSquare, double df,
                              const std::optional<double>& p);

// The readers-by-tests table of areas: a header (Reader, then the tests) and a row per reader,
// then the tests' means where there is more than one reader.
std::vector<std::string> areaHeader(const ReaderStudyAnalysis& a);
std::vector<std::vector<std::string>> areaRows(const ReaderStudyAnalysis& a);

// The pairs of tests: first - second, difference, SE, t (or z), df where t, p (and Holm's
// adjusted p with one reader) and the 95% interval.
std::vector<std::string> pairHeader(const std::vector<TestPair>& pairs);
std::vector<std::vector<std::string>> pairRows(const ReaderStudyAnalysis& a,
                                               const std::vector<TestPair>& pairs);

// Each test's mean area with its own SE, df and interval (random readers).
std::vector<std::string> testMeanHeader();
std::vector<std::vector<std::string>> testMeanRows(const ReaderStudyAnalysis& a,
                                                   const RandomReaders& random);

// Var, Cov1, Cov2, Cov3, MS(T), MS(T*R) and the correlations r1, r2, r3, to six significant
// digits.
std::vector<ReportLine> componentLines(const ReaderStudyAnalysis& a);

// The tests, readers, cases and covariance.
std::vector<ReportLine> designLines(const ReaderStudyAnalysis& a);

// The whole analysis, after what was read (`source`, none for a study made in the program).
std::string studyReportText(const ReaderStudyAnalysis& a, const std::vector<SourceField>& source);
// Name/value lines (the source's keys prefixed "source_"), then the areas, the tests' means
// and the pairs as tables, each after an empty line and its header. ',' quotes where needed,
// '\t' gives the text a spreadsheet takes from the clipboard.
std::string studyReportDelimited(const ReaderStudyAnalysis& a,
                                 const std::vector<SourceField>& source, char separator);
// One JSON document: {"source": {...}, "readers": {...}}.
std::string studyReportJson(const ReaderStudyAnalysis& a, const std::vector<SourceField>& source);

} // namespace dalvira::core
