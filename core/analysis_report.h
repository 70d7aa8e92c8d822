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

// How well one rule for calling a case positive separates the groups: the same measures for a
// cut score of a table and for a threshold of raw scores.
struct Accuracy {
    double sensitivity = 0.0;
    Interval sensitivityCi; // exact (Clopper-Pearson) 95%
    double specificity = 0.0;
    Interval specificityCi;
    Ratio lrPositive;
    Ratio lrNegative;
    double youden = 0.0;
};

// The measures when truePositive of nAbnormal and trueNegative of nNormal cases are called
// right. The exact intervals are given, being the costly part that a walk over many thresholds
// keeps from one row to the next.
Accuracy accuracy(std::int64_t truePositive, std::int64_t nAbnormal, std::int64_t trueNegative,
                  std::int64_t nNormal, Interval sensitivityCi, Interval specificityCi);

// One cut score k: a case counts as positive when rated in category k or higher.
struct CutScoreRow : Accuracy {
    int cut = 0;
    std::optional<Interval>
        lrPositiveCi; // 95%, log method; none where the ratio is 0 or not finite
    std::optional<Interval> lrNegativeCi;
};

// The Mann-Whitney (Wilcoxon rank-sum) test of area = .5. z uses the null variance corrected
// for ties; p is exact, from every way of dealing the same ratings to groups of these sizes,
// when the groups are small, and from the normal curve otherwise.
struct RankTest {
    double z = 0.0;
    double p = 1.0;
    bool exact = false;
};

struct AnalysisReport {
    std::string title;
    std::vector<std::int64_t> normal; // counts of the cut scores in use, cut score 1 first
    std::vector<std::int64_t> abnormal;

    double area = 0.0;
    double seHanleyMcNeil = 0.0;
    std::optional<Interval> ciHanleyMcNeil; // none where the SE is 0
    std::optional<double> z;        // (area - .5) / SE with its sign; none where the SE is 0
    std::optional<double> p;        // two-tailed, as computed (1 at z = 0)
    std::optional<double> seDeLong; // none with a single case in a group
    std::optional<Interval> ciDeLong;
    std::optional<Interval> ciDeLongLogit; // on the logit scale, back-transformed
    std::optional<RankTest> mannWhitney;   // none when every case has the same rating

    std::vector<CutScoreRow> cutScores;
    // The largest J, the lowest cut score on a tie; 0 when no cut does better than chance.
    int bestCutYouden = 0;

    BinormalResult binormal;
    std::optional<Interval> ciAz;

    // Sentences on what limits the numbers above; empty when nothing does.
    std::vector<std::string> warnings;
};

// The report of the analysis in `state`, which must hold a successful Calculate (nc > 0).
AnalysisReport buildReport(const AnalysisState& state, std::string title);

// The parts of the report, for tests and for other tables.
double deLongSe(const std::vector<std::int64_t>& normal, const std::vector<std::int64_t>& abnormal);
Interval clopperPearson(std::int64_t successes, std::int64_t trials);
// A Wald 95% interval held to [0, 1]; none where the SE is 0 or not a number.
std::optional<Interval> wald95(double estimate, double se);
// The Wald interval of logit(estimate), back-transformed: always inside (0, 1); none at 0 or 1.
std::optional<Interval> logit95(double estimate, double se);
std::optional<RankTest> mannWhitneyTest(const std::vector<std::int64_t>& normal,
                                        const std::vector<std::int64_t>& abnormal);
// Groups up to this many cases in all get the exact p.
inline constexpr std::int64_t kExactRankTestCases = 40;

inline constexpr const char* kIntervalNotDefined = "not defined (the SE is 0)";

} // namespace dalvira::core
