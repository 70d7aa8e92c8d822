/*
 * Turns sensitivity and specificity into predictive values at a given prevalence. Their exact
 * intervals are carried through by evaluating the same formula at both lower limits and at both
 * upper limits. The by-cut-score and best-threshold functions only choose which Accuracy rows
 * reach predictiveValues, and pass on its refusal of an out-of-range prevalence.
 */
#include "core/stats/predictive_values.h"

namespace dalvira::core {
namespace {

// a / (a + b) with a, b >= 0; none at 0 / 0.
std::optional<double> share(double a, double b) {
    if (a + b <= 0.0) return std::nullopt;
    return a / (a + b);
}

std::optional<Interval> between(std::optional<double> low, std::optional<double> high) {
    if (!low || !high) return std::nullopt;
    return Interval{*low, *high};
}

} // namespace

std::optional<double> positivePredictiveValue(double sensitivity, double specificity,
                                              double prevalence) {
    // Se .9, Sp .8, P .1: .09 / (.09 + .18) = 1/3.
    return share(sensitivity * prevalence, (1.0 - specificity) * (1.0 - prevalence));
}

std::optional<double> negativePredictiveValue(double sensitivity, double specificity,
                                              double prevalence) {
    return share(specificity * (1.0 - prevalence), (1.0 - sensitivity) * prevalence);
}

std::optional<PredictiveValues> predictiveValues(const Accuracy& a, double prevalence) {
    // Written as a negated range test, so a NaN prevalence also gives none.
    if (!(prevalence >= 0.0 && prevalence <= 1.0)) return std::nullopt;
    const Interval se = a.sensitivityCi, sp = a.specificityCi;
    PredictiveValues v;
    v.prevalence = prevalence;
    v.ppv = positivePredictiveValue(a.sensitivity, a.specificity, prevalence);
    v.ppvCi = between(positivePredictiveValue(se.low, sp.low, prevalence),
                      positivePredictiveValue(se.high, sp.high, prevalence));
    v.npv = negativePredictiveValue(a.sensitivity, a.specificity, prevalence);
    v.npvCi = between(negativePredictiveValue(se.low, sp.low, prevalence),
                      negativePredictiveValue(se.high, sp.high, prevalence));
    return v;
}

std::vector<PredictiveValues> predictiveValuesByCutScore(const AnalysisReport& report,
                                                         double prevalence) {
    std::vector<PredictiveValues> rows;
    for (const CutScoreRow& row : report.cutScores) {
        const std::optional<PredictiveValues> values = predictiveValues(row, prevalence);
        // One row's failure empties the whole list; since only the prevalence can fail, every row
        // fails alike.
        if (!values) return {};
        rows.push_back(*values);
    }
    return rows;
}

std::optional<PredictiveValues> predictiveValuesAtBest(const AnalysisReport& report,
                                                       double prevalence) {
    const int best = report.bestCutYouden;
    // bestCutYouden counts from 1, so it is checked against the row count and then used one lower;
    // 0 or an index past the table means there is no best.
    if (best < 1 || static_cast<std::size_t>(best) > report.cutScores.size()) return std::nullopt;
    return predictiveValues(report.cutScores[static_cast<std::size_t>(best) - 1], prevalence);
}

std::optional<PredictiveValues> predictiveValuesAtBest(const ScoreAnalysis& analysis,
                                                       double prevalence) {
    if (!analysis.bestYouden) return std::nullopt;
    return predictiveValues(thresholdRow(analysis, *analysis.bestYouden), prevalence);
}

} // namespace dalvira::core
