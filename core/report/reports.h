#pragma once

// The reports the program gives, each made as one document from what was read and what the
// analysis found; a writer (report_writers.h) gives it in any medium.

#include "core/input/score_import.h"
#include "core/input/table_file.h"
#include "core/report/marker_report.h"
#include "core/report/report_document.h"
#include "core/report/score_report_format.h"
#include "core/stats/analysis_report.h"
#include "core/stats/roc_comparison.h"
#include "core/stats/score_analysis.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace dalvira::core {

inline constexpr const char* kReadFromTable = "Read from a table";
inline constexpr const char* kReadFromScores = "Read from scores";

// What a report read, under "source", with `heading` over it for people.
Section sourceSection(const std::vector<SourceField>& fields, const std::string& heading);

// What the report of one test (a table, or one column of scores) adds when asked: the bootstrap,
// partial area and predictive values, and every threshold for machines.
struct OneTestExtras {
    const MarkerFindings* marker = nullptr;
    bool allThresholds = false;
};

// A table's report: what was read (none for a table typed in), the scores each category spans
// when the report's table has them, and the analysis.
std::vector<Section> tableSections(const AnalysisReport& report,
                                   const std::optional<Section>& source = {},
                                   const OneTestExtras& extras = {});
Document reportTable(const AnalysisReport& report, const std::optional<Section>& source = {},
                     const OneTestExtras& extras = {});

// The grouped part of a report on scores: the table and its analysis, or why there is none.
struct GroupedScores {
    const CategoryTable* table = nullptr;   // the cases grouped, when they could be
    const AnalysisReport* report = nullptr; // its analysis, when Calculate takes the table
    std::string note;                       // why there is no grouped report
};
// Raw scores: what was read, the ungrouped analysis, then the grouped table's report. The
// document walks `ungrouped`'s thresholds when written, so it must not outlive it.
// The extras belong to the ungrouped analysis.
Document reportScores(const Section& source, const ScoreAnalysis& ungrouped,
                      const GroupedScores& grouped, const OneTestExtras& extras = {});

// One of two tests compared: its name and its own report.
struct ComparedTest {
    std::string name;
    std::vector<Section> sections;
};
// Two tests' areas compared, then each test's report; `source` when both were read from one
// file.
Document reportComparison(const AreaComparison& comparison,
                          const std::array<ComparedTest, 2>& tests,
                          const std::optional<Section>& source = {});

struct ReaderStudyAnalysis;
// A reader study, or tests compared on the same cases: what was read (`source`, none for a study
// made in the program) under "source", then the analysis under "readers".
Document reportReaderStudy(const ReaderStudyAnalysis& analysis,
                           const std::vector<SourceField>& source = {});

} // namespace dalvira::core
