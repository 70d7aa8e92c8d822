#pragma once

#include "analysis_state.h"
#include "binormal_fit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dalvira::core {

struct Interval {
    double low = 0.0;
    double high = 0.0;
};

// A likelihood ratio: a division by a rate of 0 gives an infinite ratio, 0 / 0 none at all.
struct Ratio {
    enum class Kind { Finite, Infinite, Undefined };
    Kind kind = Kind::Undefined;
    double value = 0.0; // meaningful only when finite
};

// One cut score k: a case counts as positive when rated in category k or higher.
struct CutScoreRow {
    int cut = 0;
    double sensitivity = 0.0;
    Interval sensitivityCi; // exact (Clopper-Pearson) 95%
    double specificity = 0.0;
    Interval specificityCi;
    Ratio lrPositive;
    Ratio lrNegative;
    double youden = 0.0;
};

struct AnalysisReport {
    std::string title;
    std::vector<std::int64_t> normal; // counts of the cut scores in use, cut score 1 first
    std::vector<std::int64_t> abnormal;

    double area = 0.0;
    double seHanleyMcNeil = 0.0;
    std::optional<Interval> ciHanleyMcNeil; // none where the SE is 0
    std::optional<double> z;                // none where the SE is 0
    std::optional<double> p;
    std::optional<double> seDeLong; // none with a single case in a group
    std::optional<Interval> ciDeLong;

    std::vector<CutScoreRow> cutScores;
    int bestCutYouden = 0; // the largest J, the lowest cut score on a tie

    BinormalResult binormal;
    std::optional<Interval> ciAz;
};

// The report of the analysis in `state`, which must hold a successful Calculate (nc > 0).
AnalysisReport buildReport(const AnalysisState& state, std::string title);

// The parts of the report, for tests and for other tables.
double deLongSe(const std::vector<std::int64_t>& normal, const std::vector<std::int64_t>& abnormal);
Interval clopperPearson(std::int64_t successes, std::int64_t trials);
// A Wald 95% interval held to [0, 1]; none where the SE is 0 or not a number.
std::optional<Interval> wald95(double estimate, double se);

inline constexpr const char* kIntervalNotDefined = "not defined (the SE is 0)";

} // namespace dalvira::core
