#pragma once

#include "core/stats/analysis_report.h"
#include "core/stats/score_analysis.h"

#include <vector>

namespace dalvira::core {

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
