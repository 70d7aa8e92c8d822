#pragma once

#include "core/input/score_import.h"
#include "core/report/report_document.h"
#include "core/report/report_format.h"
#include "core/stats/reader_study_analysis.h"

#include <string>
#include <vector>

// The reader study's analysis as a report document (reportReaderStudy, reports.h, puts it
// together), and the pieces of it the Reader Study window shows: each a view of the document,
// so the window, the report for scripts and the clipboard never say a thing two ways.
namespace dalvira::core {

// What a study's report read, for machines under "source" (text as read, the counts included);
// people read it among the design, at the head of studySection.
Section studySourceSection(const std::vector<SourceField>& source);
// The analysis under "readers": the design, the areas, the tests of equal mean areas that apply
// and the variance components.
Section studySection(const ReaderStudyAnalysis& a, const std::vector<SourceField>& source);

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

// The whole report after what was read (`source`, none for a study made in the program): as
// aligned text, and as CSV (',') or the tab-separated text a spreadsheet takes from the
// clipboard ('\t').
std::string studyReportText(const ReaderStudyAnalysis& a, const std::vector<SourceField>& source);
std::string studyReportDelimited(const ReaderStudyAnalysis& a,
                                 const std::vector<SourceField>& source, char separator);

} // namespace dalvira::core
