#include "analysis_report.h"

#include "roc_statistics.h"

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

// The log method for a ratio of two proportions x1 / n1 over x2 / n2: log LR is near normal
// with variance 1/x1 - 1/n1 + 1/x2 - 1/n2. None where either count is 0.
std::optional<Interval> ratioInterval(std::int64_t x1, std::int64_t n1, std::int64_t x2,
                                      std::int64_t n2) {
    if (x1 <= 0 || x2 <= 0) return std::nullopt;
    const auto d = [](std::int64_t v) { return static_cast<double>(v); };
    const double estimate = std::log((d(x1) / d(n1)) / (d(x2) / d(n2)));
    const double half =
        z975() * std::sqrt(std::max(0.0, 1 / d(x1) - 1 / d(n1) + 1 / d(x2) - 1 / d(n2)));
    return Interval{std::exp(estimate - half), std::exp(estimate + half)};
}

bool waldClipped(double estimate, double se) {
    const double half = z975() * se;
    return se > 0 && std::isfinite(se) && (estimate - half < 0 || estimate + half > 1);
}

// The exact two-tailed p of the rank-sum statistic given the ratings: every way of choosing
// which nA of the cases are abnormal, counted category by category with twice U kept as a
// whole number, so that "as far from the null as observed" is decided without rounding.
double exactRankTestP(const std::vector<std::int64_t>& normal,
                      const std::vector<std::int64_t>& abnormal, std::int64_t twiceU) {
    std::int64_t nN = 0, nA = 0;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        nN += normal[k];
        nA += abnormal[k];
    }
    const std::int64_t n = nN + nA, top = 2 * nN * nA;
    std::vector<std::vector<double>> choose(static_cast<std::size_t>(n + 1));
    for (std::size_t i = 0; i < choose.size(); ++i) {
        choose[i].assign(i + 1, 1.0);
        for (std::size_t j = 1; j < i; ++j)
            choose[i][j] = choose[i - 1][j - 1] + choose[i - 1][j];
    }
    const auto at = [top](std::int64_t taken, std::int64_t u) {
        return static_cast<std::size_t>(taken * (top + 1) + u);
    };
    // ways[taken][2U]: the ways to deal `taken` abnormal labels over the categories so far.
    std::vector<double> ways(static_cast<std::size_t>((nA + 1) * (top + 1)), 0.0);
    ways[at(0, 0)] = 1;
    std::int64_t casesBefore = 0;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        const std::int64_t here = normal[k] + abnormal[k];
        if (here == 0) continue;
        std::vector<double> next(ways.size(), 0.0);
        for (std::int64_t taken = 0; taken <= nA; ++taken)
            for (std::int64_t u = 0; u <= top; ++u) {
                const double w = ways[at(taken, u)];
                if (w == 0) continue;
                const std::int64_t normalsBefore = casesBefore - taken;
                for (std::int64_t a = 0; a <= here && taken + a <= nA; ++a) {
                    const std::int64_t gained = a * (2 * normalsBefore + (here - a));
                    if (normalsBefore < 0 || u + gained > top) continue;
                    next[at(taken + a, u + gained)] +=
                        w * choose[static_cast<std::size_t>(here)][static_cast<std::size_t>(a)];
                }
            }
        ways = std::move(next);
        casesBefore += here;
    }
    const std::int64_t observed = twiceU - nN * nA;
    double extreme = 0;
    for (std::int64_t u = 0; u <= top; ++u)
        if (std::llabs(u - nN * nA) >= std::llabs(observed)) extreme += ways[at(nA, u)];
    return std::min(1.0,
                    extreme / choose[static_cast<std::size_t>(n)][static_cast<std::size_t>(nA)]);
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
        const CutScoreRow row{
            accuracy(truePositive, nA, normalBelow, nN, clopperPearson(truePositive, nA),
                     clopperPearson(normalBelow, nN)),
            static_cast<int>(k) + 1, ratioInterval(truePositive, nA, nN - normalBelow, nN),
            ratioInterval(nA - truePositive, nA, normalBelow, nN)};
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

std::vector<std::string> warningsFor(const AnalysisReport& r, std::int64_t nN, std::int64_t nA);

} // namespace

std::optional<RankTest> mannWhitneyTest(const std::vector<std::int64_t>& normal,
                                        const std::vector<std::int64_t>& abnormal) {
    std::int64_t nN = 0, nA = 0, twiceU = 0, normalBelow = 0;
    double tieSum = 0; // sum of t^3 - t over the groups of tied cases
    for (std::size_t k = 0; k < normal.size(); ++k) {
        nN += normal[k];
        nA += abnormal[k];
        twiceU += abnormal[k] * (2 * normalBelow + normal[k]);
        normalBelow += normal[k];
        const double t = static_cast<double>(normal[k] + abnormal[k]);
        tieSum += t * t * t - t;
    }
    const double n = static_cast<double>(nN + nA),
                 m = static_cast<double>(nN) * static_cast<double>(nA);
    if (nN == 0 || nA == 0) return std::nullopt;
    const double variance = m / 12 * ((n + 1) - tieSum / (n * (n - 1)));
    if (!(variance > 0)) return std::nullopt;
    RankTest test;
    test.z = (static_cast<double>(twiceU) / 2 - m / 2) / std::sqrt(variance);
    test.exact = nN + nA <= kExactRankTestCases;
    test.p = test.exact ? exactRankTestP(normal, abnormal, twiceU)
                        : std::erfc(std::fabs(test.z) / std::numbers::sqrt2);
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

Accuracy accuracy(std::int64_t truePositive, std::int64_t nAbnormal, std::int64_t trueNegative,
                  std::int64_t nNormal, Interval sensitivityCi, Interval specificityCi) {
    Accuracy a;
    a.sensitivity = static_cast<double>(truePositive) / static_cast<double>(nAbnormal);
    a.sensitivityCi = sensitivityCi;
    a.specificity = static_cast<double>(trueNegative) / static_cast<double>(nNormal);
    a.specificityCi = specificityCi;
    a.lrPositive = ratio(a.sensitivity, 1 - a.specificity);
    a.lrNegative = ratio(1 - a.sensitivity, a.specificity);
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
// the two groups' placement variances over their sizes. NaN with fewer than two cases a group.
double deLongSe(const std::vector<std::int64_t>& normal,
                const std::vector<std::int64_t>& abnormal) {
    double nN = 0, nA = 0;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        nN += static_cast<double>(normal[k]);
        nA += static_cast<double>(abnormal[k]);
    }
    if (nN < 2 || nA < 2) return std::numeric_limits<double>::quiet_NaN();
    // Placement of an abnormal case in category k among the normals, and of a normal case
    // among the abnormals (the share rated above it).
    std::vector<double> v10(normal.size()), v01(normal.size());
    double normalBelow = 0, abnormalAbove = nA;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        abnormalAbove -= static_cast<double>(abnormal[k]);
        v10[k] = (normalBelow + 0.5 * static_cast<double>(normal[k])) / nN;
        v01[k] = (abnormalAbove + 0.5 * static_cast<double>(abnormal[k])) / nA;
        normalBelow += static_cast<double>(normal[k]);
    }
    double area = 0;
    for (std::size_t k = 0; k < normal.size(); ++k)
        area += static_cast<double>(abnormal[k]) * v10[k] / nA;
    double s10 = 0, s01 = 0;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        s10 += static_cast<double>(abnormal[k]) * (v10[k] - area) * (v10[k] - area);
        s01 += static_cast<double>(normal[k]) * (v01[k] - area) * (v01[k] - area);
    }
    s10 /= nA - 1;
    s01 /= nN - 1;
    return std::sqrt(s10 / nA + s01 / nN);
}

AnalysisReport buildReport(const AnalysisState& state, std::string title) {
    AnalysisReport report;
    report.title = std::move(title);
    std::int64_t nN = 0, nA = 0;
    for (int n = 1; n <= state.nc; ++n) {
        report.normal.push_back(state.roc[1][n]);
        report.abnormal.push_back(state.roc[2][n]);
        nN += state.roc[1][n];
        nA += state.roc[2][n];
    }
    report.area = state.area;
    report.seHanleyMcNeil = state.se;
    report.ciHanleyMcNeil = wald95(state.area, state.se);
    if (state.se > 0) {
        report.z = (state.area - 0.5) / state.se;
        report.p = std::erfc(std::fabs(*report.z) / std::numbers::sqrt2);
    }
    const double deLong = deLongSe(report.normal, report.abnormal);
    if (!std::isnan(deLong)) {
        report.seDeLong = deLong;
        report.ciDeLong = wald95(state.area, deLong);
        report.ciDeLongLogit = logit95(state.area, deLong);
    }
    report.mannWhitney = mannWhitneyTest(report.normal, report.abnormal);

    report.cutScores = cutScoreTable(report.normal, report.abnormal, report.bestCutYouden);

    report.binormal = fitBinormal(report.normal, report.abnormal);
    if (report.binormal.fit)
        report.ciAz = wald95(report.binormal.fit->az, report.binormal.fit->seAz);
    report.warnings = warningsFor(report, nN, nA);
    return report;
}

namespace {

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return out;
}

std::vector<std::string> warningsFor(const AnalysisReport& r, std::int64_t nN, std::int64_t nA) {
    std::vector<std::string> warnings;
    std::vector<std::string> tiny;
    for (const auto& [count, group] : {std::pair{nN, "normal"}, std::pair{nA, "abnormal"}})
        if (count <= 5) tiny.push_back(std::to_string(count) + " " + group);
    if (!tiny.empty())
        warnings.push_back("Only " + joined(tiny) +
                           " cases (5 or fewer in a group): every "
                           "interval and test here rests on very few cases.");
    if (r.area < 0.5)
        warnings.push_back("The area is below .5: the higher categories hold the more normal "
                           "cases, so the order of the categories may be reversed.");
    std::vector<std::string> clipped;
    if (waldClipped(r.area, r.seHanleyMcNeil)) clipped.push_back("the area (Hanley-McNeil SE)");
    if (r.seDeLong && waldClipped(r.area, *r.seDeLong)) clipped.push_back("the area (DeLong SE)");
    if (const auto& fit = r.binormal.fit; fit && waldClipped(fit->az, fit->seAz))
        clipped.push_back("Az");
    if (!clipped.empty())
        warnings.push_back("The Wald 95% interval for " + joined(clipped) +
                           " runs past 0 or 1 and is cut there; the logit interval for the "
                           "area stays inside.");
    if (r.bestCutYouden == 0)
        warnings.push_back("No cut score does better than chance (Youden's J is 0 or less at "
                           "every cut), so there is no best cut.");
    std::size_t used = 0;
    for (std::size_t k = 0; k < r.normal.size(); ++k)
        if (r.normal[k] + r.abnormal[k] > 0) ++used;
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
