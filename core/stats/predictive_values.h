#pragma once

#include "core/stats/analysis_report.h"
#include "core/stats/score_analysis.h"

#include <optional>
#include <vector>

namespace dalvira::core {

// The chance that a positive case has the condition (PPV) and that a negative one has not
// (NPV), at a stated prevalence P, by Bayes' rule:
//   PPV = Se P / (Se P + (1 - Sp)(1 - P)),  NPV = Sp (1 - P) / ((1 - Se) P + Sp (1 - P)).
// None where the division is 0 / 0 (no case would be called positive, or negative).
std::optional<double> positivePredictiveValue(double sensitivity, double specificity,
                                              double prevalence);
std::optional<double> negativePredictiveValue(double sensitivity, double specificity,
                                              double prevalence);

inline constexpr const char* kPredictiveValuesMethod =
    "from the exact intervals of sensitivity and specificity, the prevalence taken as known";

struct PredictiveValues {
    double prevalence = 0.0;
    std::optional<double> ppv;
    // Both values rise with sensitivity and with specificity, so their 95% intervals run from
    // the value at the two lower exact limits to the value at the two upper ones; none where
    // either end is not defined.
    std::optional<Interval> ppvCi;
    std::optional<double> npv;
    std::optional<Interval> npvCi;
};

// At one cut score or threshold (a CutScoreRow or ThresholdRow is an Accuracy). None unless the
// prevalence lies in [0, 1].
std::optional<PredictiveValues> predictiveValues(const Accuracy& accuracy, double prevalence);

// At every cut score of a table, cut score 1 first; empty unless the prevalence lies in [0, 1].
std::vector<PredictiveValues> predictiveValuesByCutScore(const AnalysisReport& report,
                                                         double prevalence);
// At the best cut score or threshold by Youden's J; none where there is none.
std::optional<PredictiveValues> predictiveValuesAtBest(const AnalysisReport& report,
                                                       double prevalence);
std::optional<PredictiveValues> predictiveValuesAtBest(const ScoreAnalysis& analysis,
                                                       double prevalence);

} // namespace dalvira::core
