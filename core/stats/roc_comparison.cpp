#include "core/stats/roc_comparison.h"

#include "core/stats/roc_statistics.h"

#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace dalvira::core {
namespace {

// Each case's placement value under one test: for an abnormal case the share of normal cases
// it outranks, for a normal case the share of abnormal cases that outrank it, ties counting
// one half. Both average to the area. Kept as whole numbers: each placement's distance from the
// area times 2 nN nA, so that a variance which is 0 comes out 0 and the difference of two tests
// read alike is exactly nothing.
struct Placements {
    std::vector<std::int64_t> abnormal; // one per abnormal case, in the cases' order
    std::vector<std::int64_t> normal;   // one per normal case
    std::int64_t twiceU = 0;
    double area = 0.0;
};

// How many scores of a sorted group lie below `score` and how many equal it.
std::pair<std::int64_t, std::int64_t> belowAndTied(const std::vector<double>& sorted,
                                                   double score) {
    const auto [first, last] = std::equal_range(sorted.begin(), sorted.end(), score);
    return {first - sorted.begin(), last - first};
}

Placements placements(const ScoreColumn& column) {
    // Negated, lower-is-abnormal scores rank the cases as higher-is-abnormal ones do.
    const double sign = column.higherIsAbnormal ? 1.0 : -1.0;
    const auto sortedCopy = [sign](const std::vector<double>& scores) {
        std::vector<double> sorted(scores.size());
        std::transform(scores.begin(), scores.end(), sorted.begin(),
                       [sign](double s) { return sign * s; });
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    };
    const std::vector<double> normal = sortedCopy(column.normal);
    const std::vector<double> abnormal = sortedCopy(column.abnormal);
    const auto m = static_cast<std::int64_t>(normal.size());
    const auto n = static_cast<std::int64_t>(abnormal.size());

    // Twice the normal cases an abnormal case outranks, and twice the abnormal cases that
    // outrank a normal one: each sums to twice U over its group.
    Placements p;
    p.abnormal.reserve(abnormal.size());
    for (double score : column.abnormal) {
        const auto [below, tied] = belowAndTied(normal, sign * score);
        p.abnormal.push_back(2 * below + tied);
        p.twiceU += p.abnormal.back();
    }
    p.normal.reserve(normal.size());
    for (double score : column.normal) {
        const auto [below, tied] = belowAndTied(abnormal, sign * score);
        p.normal.push_back(2 * (n - below - tied) + tied);
    }
    for (std::int64_t& h : p.abnormal)
        h = h * n - p.twiceU;
    for (std::int64_t& g : p.normal)
        g = g * m - p.twiceU;
    p.area = areaFromTwiceU(p.twiceU, m, n);
    return p;
}

// The covariance of two tests' areas from their placements over the same cases, each term a
// product of the two tests' whole-number distances (or, for the variance of the difference,
// the square of their difference).
template <typename Term>
double areaCovariance(const Placements& s, const Placements& t, Term term) {
    const auto m = static_cast<double>(s.normal.size());
    const auto n = static_cast<double>(s.abnormal.size());
    double abnormal = 0, normal = 0;
    for (std::size_t j = 0; j < s.abnormal.size(); ++j)
        abnormal += term(s.abnormal[j], t.abnormal[j]);
    for (std::size_t i = 0; i < s.normal.size(); ++i)
        normal += term(s.normal[i], t.normal[i]);
    const double scale = 2 * m * n;
    return (abnormal / ((n - 1) * n) + normal / ((m - 1) * m)) / (scale * scale);
}

double product(std::int64_t x, std::int64_t y) {
    return static_cast<double>(x) * static_cast<double>(y);
}

double squaredDifference(std::int64_t x, std::int64_t y) {
    const auto d = static_cast<double>(x - y);
    return d * d;
}

// The difference, and with its variance its SE, interval, z and p: on the normal distribution,
// or on Student's t when c.degreesOfFreedom is set.
void testDifference(AreaComparison& c, std::optional<double> variance) {
    c.difference = c.tests[0].area - c.tests[1].area;
    if (!variance) return;
    c.seDifference = *variance > 0 ? std::sqrt(*variance) : 0.0;
    if (!(*c.seDifference > 0)) {
        c.degreesOfFreedom.reset();
        return;
    }
    c.z = c.difference / *c.seDifference;
    double quantile975 = 0;
    if (c.degreesOfFreedom) {
        const boost::math::students_t t(*c.degreesOfFreedom);
        quantile975 = boost::math::quantile(t, 0.975);
        c.p = 2 * boost::math::cdf(boost::math::complement(t, std::fabs(*c.z)));
    } else {
        static const double z975 =
            boost::math::quantile(boost::math::normal_distribution<double>(), 0.975);
        quantile975 = z975;
        c.p = normalTwoSidedP(*c.z);
    }
    const double half = quantile975 * *c.seDifference;
    c.ciDifferenceCut = c.difference - half < -1 || c.difference + half > 1;
    c.ciDifference =
        Interval{std::max(c.difference - half, -1.0), std::min(c.difference + half, 1.0)};
}

// Welch and Satterthwaite's degrees of freedom for a sum of two variances from samples of the
// given sizes.
double welchDegreesOfFreedom(double v1, std::int64_t n1, double v2, std::int64_t n2) {
    return (v1 + v2) * (v1 + v2) /
           (v1 * v1 / static_cast<double>(n1 - 1) + v2 * v2 / static_cast<double>(n2 - 1));
}

void intervalsOfAreas(AreaComparison& c) {
    for (std::size_t t = 0; t < 2; ++t)
        if (c.tests[t].seDeLong) c.ci[t] = wald95(c.tests[t].area, *c.tests[t].seDeLong);
}

// The single reports' warnings where they bear on the comparison, and the difference's own.
std::vector<std::string> comparisonWarnings(const AreaComparison& c) {
    static constexpr const char* kOrdinal[] = {"first", "second"};
    std::vector<std::string> warnings;
    for (std::size_t t = 0; t < (c.paired ? 1 : 2); ++t) {
        const AreaEstimate& test = c.tests[t];
        if (test.nNormal == 0 && test.nAbnormal == 0) continue;
        const std::string where = c.paired ? "" : std::string(" in the ") + kOrdinal[t] + " sample";
        if (auto few = fewCasesWarning(test.nNormal, test.nAbnormal, where))
            warnings.push_back(std::move(*few));
    }
    std::vector<std::string> clipped, below;
    for (std::size_t t = 0; t < 2; ++t) {
        const AreaEstimate& test = c.tests[t];
        if (test.seDeLong && waldClipped(test.area, *test.seDeLong)) clipped.push_back(kOrdinal[t]);
        if (test.area < 0.5) below.push_back(kOrdinal[t]);
    }
    const auto tests = [](const std::vector<std::string>& which) {
        return "the " + joinedWords(which) + (which.size() > 1 ? " tests" : " test");
    };
    if (!clipped.empty())
        warnings.push_back("The Wald 95% interval (DeLong SE) for the area of " + tests(clipped) +
                           " runs past 0 or 1 and is cut there.");
    if (!below.empty())
        warnings.push_back("The area of " + tests(below) +
                           " is below .5: its more abnormal categories or scores hold the more "
                           "normal cases, so its order may be reversed.");
    if (c.ciDifferenceCut)
        warnings.push_back("The 95% interval of the difference runs past -1 or 1 and is cut "
                           "there.");
    return warnings;
}

} // namespace

AreaEstimate areaEstimate(const ScoreAnalysis& analysis) {
    return {analysis.area, analysis.seDeLong, analysis.nNormal + analysis.nAbnormal,
            analysis.nNormal, analysis.nAbnormal};
}

AreaEstimate areaEstimate(const AnalysisReport& report) {
    const std::int64_t nN = report.table.normalCases(), nA = report.table.abnormalCases();
    return {report.area, report.seDeLong, nN + nA, nN, nA};
}

std::optional<AreaComparison> comparePaired(const ScoreColumn& first, const ScoreColumn& second) {
    if (first.normal.size() != second.normal.size() ||
        first.abnormal.size() != second.abnormal.size())
        throw std::invalid_argument("the two tests must be read on the same cases");
    if (first.normal.empty() || first.abnormal.empty()) return std::nullopt;
    const Placements a = placements(first);
    const Placements b = placements(second);

    AreaComparison c;
    c.paired = true;
    const auto nN = static_cast<std::int64_t>(first.normal.size());
    const auto nA = static_cast<std::int64_t>(first.abnormal.size());
    c.tests = {AreaEstimate{a.area, std::nullopt, nN + nA, nN, nA},
               AreaEstimate{b.area, std::nullopt, nN + nA, nN, nA}};
    std::optional<double> variance;
    if (nN >= 2 && nA >= 2) {
        const double varA = areaCovariance(a, a, product), varB = areaCovariance(b, b, product);
        c.covariance = areaCovariance(a, b, product);
        c.tests[0].seDeLong = std::sqrt(varA);
        c.tests[1].seDeLong = std::sqrt(varB);
        if (varA > 0 && varB > 0)
            c.correlation = std::clamp(*c.covariance / std::sqrt(varA * varB), -1.0, 1.0);
        variance = areaCovariance(a, b, squaredDifference);
    }
    intervalsOfAreas(c);
    testDifference(c, variance);
    c.warnings = comparisonWarnings(c);
    return c;
}

AreaComparison compareIndependent(const AreaEstimate& first, const AreaEstimate& second) {
    AreaComparison c;
    c.tests = {first, second};
    intervalsOfAreas(c);
    std::optional<double> variance;
    if (first.seDeLong && second.seDeLong) {
        const double v1 = *first.seDeLong * *first.seDeLong;
        const double v2 = *second.seDeLong * *second.seDeLong;
        variance = v1 + v2;
        if (first.cases && second.cases)
            c.degreesOfFreedom = welchDegreesOfFreedom(v1, *first.cases, v2, *second.cases);
    }
    testDifference(c, variance);
    c.warnings = comparisonWarnings(c);
    return c;
}

std::optional<PairedScores> comparePairedScores(const ScoreColumn& first,
                                                const ScoreColumn& second) {
    auto comparison = comparePaired(first, second);
    auto firstAnalysis = analyseScores(first.normal, first.abnormal, first.higherIsAbnormal);
    auto secondAnalysis = analyseScores(second.normal, second.abnormal, second.higherIsAbnormal);
    if (!comparison || !firstAnalysis || !secondAnalysis) return std::nullopt;
    return PairedScores{std::move(*comparison), std::move(*firstAnalysis),
                        std::move(*secondAnalysis)};
}

} // namespace dalvira::core
