#include "core/stats/roc_curve.h"

namespace dalvira::core {

std::vector<RocPoint> empiricalCurve(const AnalysisReport& report) {
    std::vector<RocPoint> points{{0.0, 0.0}};
    for (auto row = report.cutScores.rbegin(); row != report.cutScores.rend(); ++row)
        points.push_back({1 - row->specificity, row->sensitivity});
    return points;
}

std::vector<RocPoint> empiricalCurve(const ScoreAnalysis& analysis) {
    // Cases positive at a threshold are those at it and at every stricter one: counted up
    // from the strictest, whole counts divided once, so the last point is (1, 1) exactly.
    std::vector<RocPoint> points{{0.0, 0.0}};
    points.reserve(analysis.thresholds.size() + 1);
    std::int64_t falsePositive = 0, truePositive = 0;
    for (std::size_t i = analysis.thresholds.size(); i-- > 0;) {
        falsePositive += analysis.normal[i];
        truePositive += analysis.abnormal[i];
        points.push_back(
            {static_cast<double>(falsePositive) / static_cast<double>(analysis.nNormal),
             static_cast<double>(truePositive) / static_cast<double>(analysis.nAbnormal)});
    }
    return points;
}

} // namespace dalvira::core
