#pragma once

#include "core/stats/analysis_state.h"
#include "core/stats/binormal_fit.h"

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
    std::optional<Interval> lrPositiveCi; // 95%, log method; none where the ratio is 0 or not
    Ratio lrNegative;                     // finite
    std::optional<Interval> lrNegativeCi;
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
};

// The Mann-Whitney (Wilcoxon rank-sum) test of area = .5, the one test of it every report
// gives. z uses the null variance corrected for ties; p is exact, from every way of dealing the
// same ratings to groups of these sizes, when exactRankTestFits, and from the normal curve
// otherwise. The exact p is two-sided by distance: the share of those ways whose U lies at
// least as far from nN nA / 2 as the observed U, either side (with ties this can differ from
// twice the smaller tail).
struct RankTest {
    double z = 0.0;
    double p = 1.0;
    bool exact = false;
};

struct AnalysisReport {
    // The cut scores in use, cut score 1 first, titled; with the score ranges when the table was
    // grouped from raw scores.
    CategoryTable table;

    // U / (nN nA) from whole-number pair counts: 1 or 0 exactly where the groups separate.
    // The trapezoidal area of the main window's table, which the main window sums in its own
    // order.
    double area = 0.0;
    double seHanleyMcNeil = 0.0;            // exactly 0 at an area of 0 or 1
    std::optional<Interval> ciHanleyMcNeil; // none where the SE is 0
    // (area - .5) / the Hanley-McNeil SE at the observed area, with its sign; none where the SE
    // is 0. A distance from .5, not a test: that SE shrinks as the area nears 1, so a p from it
    // would claim far too much in small samples. The test of area .5 is mannWhitney.
    std::optional<double> z;
    std::optional<double> seDeLong; // none with a single case in a group; 0 exactly where it is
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

// DeLong's SE from counts by category (or by distinct score): not a number with fewer than two
// cases in a group, and exactly 0 where every case of each group has the same placement.
double deLongSe(const std::vector<std::int64_t>& normal, const std::vector<std::int64_t>& abnormal);
Interval clopperPearson(std::int64_t successes, std::int64_t trials);
// A Wald 95% interval held to [0, 1]; none where the SE is 0 or not a number.
std::optional<Interval> wald95(double estimate, double se);
// The Wald interval of logit(estimate), back-transformed: always inside (0, 1); none at 0 or 1.
std::optional<Interval> logit95(double estimate, double se);
// None when every case has the same rating (or a group is empty).
std::optional<RankTest> mannWhitneyTest(const std::vector<std::int64_t>& normal,
                                        const std::vector<std::int64_t>& abnormal);
// Up to this many cases in all the p is always exact...
inline constexpr std::int64_t kExactRankTestCases = 40;
// ...and beyond them while the enumeration stays small: the smaller group times the number of
// pairs times the number of cases at most this (about a tenth of a second), as for 60 against
// 60 cases or 5 against 1000.
inline constexpr double kExactRankTestWork = 3e7;
bool exactRankTestFits(std::int64_t nNormal, std::int64_t nAbnormal);

// The likelihood ratio x1 / n1 over x2 / n2 with its 95% interval by the log method (log LR
// near normal with variance 1/x1 - 1/n1 + 1/x2 - 1/n2); none where either count is 0.
std::optional<Interval> ratioInterval(std::int64_t x1, std::int64_t n1, std::int64_t x2,
                                      std::int64_t n2);

inline constexpr const char* kIntervalNotDefined = "not defined (the SE is 0)";

// Pieces of the warnings every part of a report shares.
// "Only 3 abnormal cases<where> (5 or fewer in a group): ..." where a group holds 5 or fewer.
std::optional<std::string> fewCasesWarning(std::int64_t nNormal, std::int64_t nAbnormal,
                                           const std::string& where = {});
// Whether the Wald 95% interval of `estimate` runs past 0 or 1.
bool waldClipped(double estimate, double se);
// "a", "a and b", "a, b and c".
std::string joinedWords(const std::vector<std::string>& items);

} // namespace dalvira::core
