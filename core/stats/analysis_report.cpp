#include "core/stats/analysis_report.h"

#include "core/stats/calculate.h"
#include "core/stats/roc_statistics.h"

#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/normal.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace dalvira::core {
namespace {

constexpr double kAlpha = 0.05;

double z975() {
    static const double z =
        boost::math::quantile(boost::math::normal_distribution<double>(), 1 - kAlpha / 2);
    return z;
}

// A division by a rate of 0 gives an infinite ratio, 0 / 0 none.
Ratio ratio(double numerator, double denominator) {
    if (denominator > 0) return {Ratio::Kind::Finite, numerator / denominator};
    return {numerator > 0 ? Ratio::Kind::Infinite : Ratio::Kind::Undefined, 0.0};
}

// The exact two-sided p of the rank-sum statistic given the ratings: every way of choosing
// which of the cases belong to the smaller group, counted category by category with twice U kept
// as a whole number, so that "as far from the null as observed" is decided without rounding.
double exactRankTestP(const std::vector<std::int64_t>& normal,
                      const std::vector<std::int64_t>& abnormal, std::int64_t twiceU) {
    std::int64_t nN = 0, nA = 0;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        nN += normal[k];
        nA += abnormal[k];
    }
    // The smaller group is dealt out; with the normal group, the categories in reverse order
    // give the same U (the pairs with the abnormal case rated higher).
    std::vector<std::int64_t> dealt = abnormal, others = normal;
    if (nN < nA) {
        dealt.assign(normal.rbegin(), normal.rend());
        others.assign(abnormal.rbegin(), abnormal.rend());
    }
    const std::int64_t m = std::min(nN, nA), n = nN + nA, top = 2 * nN * nA;
    std::vector<std::vector<double>> choose(static_cast<std::size_t>(n + 1));
    for (std::size_t i = 0; i < choose.size(); ++i) {
        choose[i].assign(std::min<std::size_t>(i, static_cast<std::size_t>(m)) + 1, 1.0);
        for (std::size_t j = 1; j < choose[i].size() && j < i; ++j)
            choose[i][j] = choose[i - 1][j - 1] + (j < choose[i - 1].size() ? choose[i - 1][j] : 0);
    }
    const auto row = [top](std::int64_t taken) {
        return static_cast<std::size_t>(taken * (top + 1));
    };
    // ways[row(taken) + 2U]: the ways to deal `taken` of the group over the categories so far.
    // Rows are updated in place from the fullest down, so each source is read before it grows.
    std::vector<double> ways(static_cast<std::size_t>((m + 1) * (top + 1)), 0.0);
    ways[0] = 1;
    std::int64_t casesBefore = 0, reach = 0; // no 2U above `reach` is possible yet
    for (std::size_t k = 0; k < dealt.size(); ++k) {
        const std::int64_t here = dealt[k] + others[k];
        if (here == 0) continue;
        for (std::int64_t taken = std::min(m, casesBefore); taken >= 0; --taken) {
            const std::int64_t othersBefore = casesBefore - taken;
            if (othersBefore < 0) continue;
            const std::size_t from = row(taken);
            for (std::int64_t u = std::min(reach, top); u >= 0; --u) {
                const double w = ways[from + static_cast<std::size_t>(u)];
                if (w == 0) continue;
                for (std::int64_t a = 1; a <= here && taken + a <= m; ++a) {
                    const std::int64_t gained = a * (2 * othersBefore + (here - a));
                    if (u + gained > top) break;
                    ways[row(taken + a) + static_cast<std::size_t>(u + gained)] +=
                        w * choose[static_cast<std::size_t>(here)][static_cast<std::size_t>(a)];
                }
            }
        }
        casesBefore += here;
        reach = std::min(top, 2 * m * casesBefore);
    }
    const std::int64_t observed = std::llabs(twiceU - nN * nA);
    double extreme = 0;
    const std::size_t last = row(m);
    for (std::int64_t u = 0; u <= top; ++u)
        if (std::llabs(u - nN * nA) >= observed)
            extreme += ways[last + static_cast<std::size_t>(u)];
    return std::min(1.0,
                    extreme / choose[static_cast<std::size_t>(n)][static_cast<std::size_t>(m)]);
}

// The rows and the cut score with the largest Youden J, compared exactly on the counts so that
// equal J found by different fractions still count as a tie.
std::vector<CutScoreRow> cutScoreTable(const std::vector<std::int64_t>& normal,
                                       const std::vector<std::int64_t>& abnormal, int& best) {
    std::int64_t nN = 0, nA = 0;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        nN += normal[k];
        nA += abnormal[k];
    }
    std::vector<CutScoreRow> rows;
    std::int64_t normalBelow = 0, abnormalBelow = 0;
    // Cut 1 calls everyone positive, J = 0: a best cut must do better than that.
    std::int64_t bestKey = nN * nA;
    best = 0;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        const std::int64_t truePositive = nA - abnormalBelow;
        const CutScoreRow row{accuracy(truePositive, nA, normalBelow, nN,
                                       clopperPearson(truePositive, nA),
                                       clopperPearson(normalBelow, nN)),
                              static_cast<int>(k) + 1};
        rows.push_back(row);
        const std::int64_t key = truePositive * nN + normalBelow * nA; // J scaled by nN nA
        if (key > bestKey) {
            bestKey = key;
            best = row.cut;
        }
        normalBelow += normal[k];
        abnormalBelow += abnormal[k];
    }
    return rows;
}

std::vector<std::string> warningsFor(const AnalysisReport& r, std::int64_t nN, std::int64_t nA,
                                     std::int64_t cutScoresInUse);

} // namespace

bool exactRankTestFits(std::int64_t nNormal, std::int64_t nAbnormal) {
    const double nN = static_cast<double>(nNormal), nA = static_cast<double>(nAbnormal);
    return nNormal + nAbnormal <= kExactRankTestCases ||
           std::min(nN, nA) * nN * nA * (nN + nA) <= kExactRankTestWork;
}

std::optional<RankTest> mannWhitneyTest(const std::vector<std::int64_t>& normal,
                                        const std::vector<std::int64_t>& abnormal) {
    std::int64_t nN = 0, nA = 0;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        nN += normal[k];
        nA += abnormal[k];
    }
    if (nN == 0 || nA == 0) return std::nullopt;
    // The tie correction: (n + 1) - sum (t^3 - t) / (n (n - 1)) over the groups of t cases
    // sharing a rating is (n^3 - sum t^3) / (n (n - 1)), and with sum t = n the numerator is the
    // sum of t (n - t) (n + t): positive terms, all 0 exactly when every case shares one rating.
    const std::int64_t n = nN + nA;
    double spread = 0;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        const std::int64_t t = normal[k] + abnormal[k];
        spread += static_cast<double>(t) * static_cast<double>(n - t) * static_cast<double>(n + t);
    }
    if (spread == 0) return std::nullopt;
    const double pairs = static_cast<double>(nN) * static_cast<double>(nA);
    const double variance =
        pairs / 12 * spread / (static_cast<double>(n) * static_cast<double>(n - 1));
    const std::int64_t twiceU = twiceMannWhitneyU(normal, abnormal);
    RankTest test;
    test.z = static_cast<double>(twiceU - nN * nA) / 2 / std::sqrt(variance);
    test.exact = exactRankTestFits(nN, nA);
    test.p = test.exact ? exactRankTestP(normal, abnormal, twiceU) : normalTwoSidedP(test.z);
    return test;
}

std::optional<Interval> logit95(double estimate, double se) {
    if (!(se > 0) || !std::isfinite(se) || !(estimate > 0 && estimate < 1)) return std::nullopt;
    const double centre = std::log(estimate / (1 - estimate));
    const double half = z975() * se / (estimate * (1 - estimate));
    const auto expit = [](double x) { return 1 / (1 + std::exp(-x)); };
    return Interval{expit(centre - half), expit(centre + half)};
}

std::optional<Interval> wald95(double estimate, double se) {
    if (!(se > 0) || !std::isfinite(se)) return std::nullopt;
    const double half = z975() * se;
    return Interval{std::clamp(estimate - half, 0.0, 1.0), std::clamp(estimate + half, 0.0, 1.0)};
}

std::optional<Interval> ratioInterval(std::int64_t x1, std::int64_t n1, std::int64_t x2,
                                      std::int64_t n2) {
    if (x1 <= 0 || x2 <= 0) return std::nullopt;
    const auto d = [](std::int64_t v) { return static_cast<double>(v); };
    const double estimate = std::log((d(x1) / d(n1)) / (d(x2) / d(n2)));
    const double half =
        z975() * std::sqrt(std::max(0.0, 1 / d(x1) - 1 / d(n1) + 1 / d(x2) - 1 / d(n2)));
    return Interval{std::exp(estimate - half), std::exp(estimate + half)};
}

Accuracy accuracy(std::int64_t truePositive, std::int64_t nAbnormal, std::int64_t trueNegative,
                  std::int64_t nNormal, Interval sensitivityCi, Interval specificityCi) {
    Accuracy a;
    a.sensitivity = static_cast<double>(truePositive) / static_cast<double>(nAbnormal);
    a.sensitivityCi = sensitivityCi;
    a.specificity = static_cast<double>(trueNegative) / static_cast<double>(nNormal);
    a.specificityCi = specificityCi;
    a.lrPositive = ratio(a.sensitivity, 1 - a.specificity);
    a.lrPositiveCi = ratioInterval(truePositive, nAbnormal, nNormal - trueNegative, nNormal);
    a.lrNegative = ratio(1 - a.sensitivity, a.specificity);
    a.lrNegativeCi = ratioInterval(nAbnormal - truePositive, nAbnormal, trueNegative, nNormal);
    a.youden = a.sensitivity + a.specificity - 1;
    return a;
}

Interval clopperPearson(std::int64_t successes, std::int64_t trials) {
    // Worked in double rather than Boost's default long double: a score report lists an
    // interval for each of up to millions of thresholds, and double is about twice as fast.
    // Only the last of the seventeen digits a full-precision report prints can differ.
    using InDouble = boost::math::policies::policy<boost::math::policies::promote_double<false>>;
    using Beta = boost::math::beta_distribution<double, InDouble>;
    const double x = static_cast<double>(successes), n = static_cast<double>(trials);
    Interval ci{0.0, 1.0};
    if (successes > 0) ci.low = boost::math::quantile(Beta(x, n - x + 1), kAlpha / 2);
    if (successes < trials) ci.high = boost::math::quantile(Beta(x + 1, n - x), 1 - kAlpha / 2);
    return ci;
}

// DeLong et al. (1988) from grouped counts: each case's placement value is the share of the
// other group it outranks, ties counting one half, and the variance of the area is the sum of
// the two groups' placement variances over their sizes. Each placement's distance from the area
// is a whole number over 2 nN nA, so the sums are of exact squares and an SE that is 0 is 0.
double deLongSe(const std::vector<std::int64_t>& normal,
                const std::vector<std::int64_t>& abnormal) {
    std::int64_t nN = 0, nA = 0;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        nN += normal[k];
        nA += abnormal[k];
    }
    if (nN < 2 || nA < 2) return std::numeric_limits<double>::quiet_NaN();
    const std::int64_t twiceU = twiceMannWhitneyU(normal, abnormal);
    // An abnormal case in category k outranks (2 normalBelow + normal[k]) / 2 normal cases; times
    // nA less twice U, that is its placement's distance from the area times 2 nN nA. A normal
    // case is outranked by (2 abnormalAbove + abnormal[k]) / 2 abnormal cases, times nN.
    double s10 = 0, s01 = 0;
    std::int64_t normalBelow = 0, abnormalAbove = nA;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        abnormalAbove -= abnormal[k];
        const auto d10 = static_cast<double>((2 * normalBelow + normal[k]) * nA - twiceU);
        const auto d01 = static_cast<double>((2 * abnormalAbove + abnormal[k]) * nN - twiceU);
        s10 += static_cast<double>(abnormal[k]) * d10 * d10;
        s01 += static_cast<double>(normal[k]) * d01 * d01;
        normalBelow += normal[k];
    }
    const double scale = 2 * static_cast<double>(nN) * static_cast<double>(nA);
    const double a = static_cast<double>(nA), n = static_cast<double>(nN);
    return std::sqrt(s10 / ((a - 1) * a) + s01 / ((n - 1) * n)) / scale;
}

AnalysisReport buildReport(const AnalysisState& state, std::string title) {
    AnalysisReport report;
    report.table = tableOf(state);
    report.table.title = std::move(title);
    const std::vector<std::int64_t>& normal = report.table.normal;
    const std::vector<std::int64_t>& abnormal = report.table.abnormal;
    const std::int64_t nN = report.table.normalCases(), nA = report.table.abnormalCases();
    // From the pair counts rather than the main window's running sum, whose rounding can leave
    // a separated table a hair short of 1 and so give it an SE, a z and an interval it has not.
    report.area = areaFromTwiceU(twiceMannWhitneyU(normal, abnormal), nN, nA);
    report.seHanleyMcNeil = hanleyMcNeilSe(report.area, nN, nA);
    report.ciHanleyMcNeil = wald95(report.area, report.seHanleyMcNeil);
    if (report.seHanleyMcNeil > 0) report.z = (report.area - 0.5) / report.seHanleyMcNeil;
    const double deLong = deLongSe(normal, abnormal);
    if (!std::isnan(deLong)) {
        report.seDeLong = deLong;
        report.ciDeLong = wald95(report.area, deLong);
        report.ciDeLongLogit = logit95(report.area, deLong);
    }
    report.mannWhitney = mannWhitneyTest(normal, abnormal);

    report.cutScores = cutScoreTable(normal, abnormal, report.bestCutYouden);

    report.binormal = fitBinormal(normal, abnormal);
    if (report.binormal.fit)
        report.ciAz = wald95(report.binormal.fit->az, report.binormal.fit->seAz);
    report.warnings = warningsFor(report, nN, nA, state.nc);
    return report;
}

std::optional<std::string> fewCasesWarning(std::int64_t nNormal, std::int64_t nAbnormal,
                                           const std::string& where) {
    std::vector<std::string> tiny;
    for (const auto& [count, group] :
         {std::pair{nNormal, "normal"}, std::pair{nAbnormal, "abnormal"}})
        if (count <= 5) tiny.push_back(std::to_string(count) + " " + group);
    if (tiny.empty()) return std::nullopt;
    return "Only " + joinedWords(tiny) + " cases" + where +
           " (5 or fewer in a group): every interval and test here rests on very few cases.";
}

bool waldClipped(double estimate, double se) {
    const double half = z975() * se;
    return se > 0 && std::isfinite(se) && (estimate - half < 0 || estimate + half > 1);
}

std::string joinedWords(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return out;
}

namespace {

std::vector<std::string> warningsFor(const AnalysisReport& r, std::int64_t nN, std::int64_t nA,
                                     std::int64_t cutScoresInUse) {
    std::vector<std::string> warnings;
    // Calculate's own warning, which the main window shows first.
    if (cutScoresInUse <= messages::kMostCutScoresWarned)
        warnings.push_back(std::to_string(cutScoresInUse) + messages::kFewCutpointsSuffix);
    if (auto few = fewCasesWarning(nN, nA)) warnings.push_back(std::move(*few));
    if (r.area < 0.5)
        warnings.push_back("The area is below .5: the higher categories hold the more normal "
                           "cases, so the order of the categories may be reversed.");
    std::vector<std::string> clipped;
    if (waldClipped(r.area, r.seHanleyMcNeil)) clipped.push_back("the area (Hanley-McNeil SE)");
    if (r.seDeLong && waldClipped(r.area, *r.seDeLong)) clipped.push_back("the area (DeLong SE)");
    if (const auto& fit = r.binormal.fit; fit && waldClipped(fit->az, fit->seAz))
        clipped.push_back("Az");
    if (!clipped.empty())
        warnings.push_back("The Wald 95% interval for " + joinedWords(clipped) +
                           " runs past 0 or 1 and is cut there; the logit interval for the "
                           "area stays inside.");
    if (r.bestCutYouden == 0)
        warnings.push_back("No cut score does better than chance (Youden's J is 0 or less at "
                           "every cut), so there is no best cut.");
    std::size_t used = 0;
    for (std::size_t k = 0; k < r.table.normal.size(); ++k)
        if (r.table.normal[k] + r.table.abnormal[k] > 0) ++used;
    // Calculate refuses cases in one category, so two is the fewest a report meets.
    if (used < 3)
        warnings.push_back("Only " + std::to_string(used) +
                           " categories hold cases; the binormal fit needs at least 3.");
    if (const auto& fit = r.binormal.fit) {
        if (fit->chiSquareCategories < fit->categories)
            warnings.push_back("For the chi-square test of fit, neighbouring categories were "
                               "pooled until every expected count was at least 1 (" +
                               std::to_string(fit->categories) + " categories into " +
                               std::to_string(fit->chiSquareCategories) + ").");
        if (fit->sparseChiSquare && fit->pFit)
            warnings.push_back("Even pooled, an expected count in the chi-square test of fit is "
                               "below 1, so its p is unreliable.");
    }
    return warnings;
}

} // namespace

} // namespace dalvira::core
