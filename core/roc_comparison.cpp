#include "roc_comparison.h"

#include "roc_statistics.h"

#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace dalvira::core {
namespace {

// Each case's placement value under one test: for an abnormal case the share of normal cases
// it outranks, for a normal case the share of abnormal cases that outrank it, ties counting
// one half. Both average to the area.
struct Placements {
    std::vector<double> abnormal; // V10, one per abnormal case, in the cases' order
    std::vector<double> normal;   // V01, one per normal case
    double area = 0.0;
};

// How many scores of a sorted group lie below `score` and how many equal it.
std::pair<std::size_t, std::size_t> belowAndTied(const std::vector<double>& sorted, double score) {
    const auto [first, last] = std::equal_range(sorted.begin(), sorted.end(), score);
    return {static_cast<std::size_t>(first - sorted.begin()),
            static_cast<std::size_t>(last - first)};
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
    const auto m = static_cast<double>(normal.size()), n = static_cast<double>(abnormal.size());

    Placements p;
    p.abnormal.reserve(abnormal.size());
    double sum = 0;
    for (double score : column.abnormal) {
        const auto [below, tied] = belowAndTied(normal, sign * score);
        p.abnormal.push_back((static_cast<double>(below) + 0.5 * static_cast<double>(tied)) / m);
        sum += p.abnormal.back();
    }
    p.area = sum / n;
    p.normal.reserve(normal.size());
    for (double score : column.normal) {
        const auto [below, tied] = belowAndTied(abnormal, sign * score);
        const double above = n - static_cast<double>(below + tied);
        p.normal.push_back((above + 0.5 * static_cast<double>(tied)) / n);
    }
    return p;
}

// The sample covariance of two tests' placement values over the same cases.
double covariance(const std::vector<double>& x, double meanX, const std::vector<double>& y,
                  double meanY) {
    double sum = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        sum += (x[i] - meanX) * (y[i] - meanY);
    return sum / static_cast<double>(x.size() - 1);
}

// The covariance of the two areas (the variance of one area when both are the same test).
double areaCovariance(const Placements& s, const Placements& t) {
    return covariance(s.abnormal, s.area, t.abnormal, t.area) /
               static_cast<double>(s.abnormal.size()) +
           covariance(s.normal, s.area, t.normal, t.area) / static_cast<double>(s.normal.size());
}

// The difference, and with its variance its SE, interval, z and p: on the normal distribution,
// or on Student's t when c.degreesOfFreedom is set.
void testDifference(AreaComparison& c, std::optional<double> variance) {
    c.difference = c.tests[0].area - c.tests[1].area;
    if (!variance) return;
    // Rounding can leave the variance of a difference that is truly 0 a hair either side.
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
        c.p = twoTailedP(std::fabs(*c.z));
    }
    const double half = quantile975 * *c.seDifference;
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

} // namespace

std::optional<AreaComparison> comparePaired(const ScoreColumn& first, const ScoreColumn& second) {
    if (first.normal.size() != second.normal.size() ||
        first.abnormal.size() != second.abnormal.size())
        throw std::invalid_argument("the two tests must be read on the same cases");
    if (first.normal.empty() || first.abnormal.empty()) return std::nullopt;
    const Placements a = placements(first);
    const Placements b = placements(second);

    AreaComparison c;
    c.paired = true;
    const auto cases = static_cast<std::int64_t>(first.normal.size() + first.abnormal.size());
    c.tests = {AreaEstimate{a.area, std::nullopt, cases},
               AreaEstimate{b.area, std::nullopt, cases}};
    std::optional<double> variance;
    if (first.normal.size() >= 2 && first.abnormal.size() >= 2) {
        const double varA = areaCovariance(a, a), varB = areaCovariance(b, b);
        c.covariance = areaCovariance(a, b);
        c.tests[0].seDeLong = std::sqrt(varA);
        c.tests[1].seDeLong = std::sqrt(varB);
        if (varA > 0 && varB > 0)
            c.correlation = std::clamp(*c.covariance / std::sqrt(varA * varB), -1.0, 1.0);
        variance = varA + varB - 2 * *c.covariance;
    }
    intervalsOfAreas(c);
    testDifference(c, variance);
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
