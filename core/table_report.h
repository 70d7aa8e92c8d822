#pragma once

#include "analysis_report.h"
#include "calculate.h"
#include "score_analysis.h"
#include "table_file.h"

#include <optional>
#include <vector>

namespace dalvira::core {

// A table read from a file, put through Calculate as if its counts had been typed, so that it
// stops wherever the main window would stop on it.
struct TableReport {
    std::optional<AnalysisReport> report; // none when Calculate stops
    std::optional<CalcMessage> message;   // why it stopped, or its note on a usable table
};
TableReport reportOfTable(const TableFile& table);

// One operating point of an empirical ROC curve.
struct RocPoint {
    double fpr = 0.0; // 1 - specificity
    double tpr = 0.0; // sensitivity
};

// The empirical curve from (0, 0) through every operating point, strictest first, to (1, 1):
// a table's cut scores, or every distinct score of raw scores.
std::vector<RocPoint> empiricalCurve(const AnalysisReport& report);
std::vector<RocPoint> empiricalCurve(const ScoreAnalysis& analysis);

} // namespace dalvira::core
