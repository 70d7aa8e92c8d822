#include "core/stats/reader_study_analysis.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

namespace dalvira::core {
namespace {

constexpr double kInfinite = std::numeric_limits<double>::infinity();

// A variance worked as a difference of sums is 0 when what is left is rounding: a share this
// small of the terms it came from.
constexpr double kRoundingShare = 1e-12;

// Each case's placement value under one reader and test: for an abnormal case the share of
// normal cases it outranks, for a normal case the share of abnormal cases that outrank it, ties
// counting one half. Both average to the area. Kept as deviations from the area, which is what
// every covariance needs.
struct Placements {
    std::vector<double> abnormal; // V10 less the area, one per abnormal case, in case order
    std::vector<double> normal;   // V01 less the area, one per normal case
    double area = 0;
};

Placements placements(std::span<const double> ratings, std::size_t nNormal) {
    const auto normalRatings = ratings.first(nNormal);
    const auto abnormalRatings = ratings.subspan(nNormal);
    std::vector<double> normal(normalRatings.begin(), normalRatings.end());
    std::vector<double> abnormal(abnormalRatings.begin(), abnormalRatings.end());
    std::sort(normal.begin(), normal.end());
    std::sort(abnormal.begin(), abnormal.end());
    const auto m = static_cast<double>(normal.size()), n = static_cast<double>(abnormal.size());
    // How many of a sorted group lie below `x`, and how many equal it.
    const auto belowAndTied = [](const std::vector<double>& sorted, double x) {
        const auto [first, last] = std::equal_range(sorted.begin(), sorted.end(), x);
        return std::pair(static_cast<double>(first - sorted.begin()),
                         static_cast<double>(last - first));
    };
    Placements p;
    p.abnormal.reserve(abnormal.size());
    for (const double x : abnormalRatings) {
        const auto [below, tied] = belowAndTied(normal, x);
        p.abnormal.push_back((below + 0.5 * tied) / m);
    }
    p.area = std::accumulate(p.abnormal.begin(), p.abnormal.end(), 0.0) / n;
    p.normal.reserve(normal.size());
    for (const double x : normalRatings) {
        const auto [below, tied] = belowAndTied(abnormal, x);
        p.normal.push_back((n - below - tied + 0.5 * tied) / n);
    }
    for (double& v : p.abnormal)
        v -= p.area;
    for (double& v : p.normal)
        v -= p.area;
    return p;
}

double dot(const std::vector<double>& x, const std::vector<double>& y) {
    return std::inner_product(x.begin(), x.end(), y.begin(), 0.0);
}

// The covariance matrix of the areas. DeLong: S10 / n1 + S01 / n0, with S10 and S01 the sample
// covariances of the placement values. Leaving out abnormal case k moves an area by
// (area - V10_k) / (n1 - 1), and normal case l by (area - V01_l) / (n0 - 1), so the jackknife
// over all N cases, (N - 1) / N times the sum of products of those moves, is
// (N - 1) / N * (S10 / (n1 - 1) + S01 / (n0 - 1)).
std::vector<double> covarianceMatrix(const std::vector<Placements>& p, std::size_t nNormal,
                                     std::size_t nAbnormal, StudyCovariance method) {
    const auto n0 = static_cast<double>(nNormal), n1 = static_cast<double>(nAbnormal);
    const double total = n0 + n1;
    const std::size_t k = p.size();
    std::vector<double> c(k * k);
    for (std::size_t a = 0; a < k; ++a)
        for (std::size_t b = a; b < k; ++b) {
            const double s10 = dot(p[a].abnormal, p[b].abnormal) / (n1 - 1);
            const double s01 = dot(p[a].normal, p[b].normal) / (n0 - 1);
            const double value = method == StudyCovariance::DeLong
                                     ? s10 / n1 + s01 / n0
                                     : (total - 1) / total * (s10 / (n1 - 1) + s01 / (n0 - 1));
            c[a * k + b] = c[b * k + a] = value;
        }
    return c;
}

// --- Distributions -----------------------------------------------------------------------------
// Boost's complements give the upper tails without the cancellation of 1 - cdf. Infinite
// degrees of freedom are the limits: the normal, and chi-square over its df for F.

double upperNormal(double z) {
    return boost::math::cdf(boost::math::complement(boost::math::normal_distribution<double>(), z));
}

double twoSidedP(double statistic, std::optional<double> df) {
    const double x = std::fabs(statistic);
    if (!df || std::isinf(*df)) return std::min(1.0, 2 * upperNormal(x));
    return std::min(1.0, 2 * boost::math::cdf(boost::math::complement(
                                 boost::math::students_t_distribution<double>(*df), x)));
}

// The 97.5th percentile of t on `df` (the normal's without df).
double quantile975(std::optional<double> df) {
    if (!df || std::isinf(*df))
        return boost::math::quantile(
            boost::math::complement(boost::math::normal_distribution<double>(), 0.025));
    return boost::math::quantile(
        boost::math::complement(boost::math::students_t_distribution<double>(*df), 0.025));
}

double upperChiSquare(double x, double df) {
    return boost::math::cdf(
        boost::math::complement(boost::math::chi_squared_distribution<double>(df), x));
}

double upperF(double f, double df1, double df2) {
    if (std::isinf(df2)) return upperChiSquare(df1 * f, df1);
    return boost::math::cdf(
        boost::math::complement(boost::math::fisher_f_distribution<double>(df1, df2), f));
}

// Satterthwaite's degrees of freedom of a variance estimated as `total`, of which the part
// `meanSquare` has `df` degrees of freedom and the rest is taken as known: infinite when that
// part is 0, none when the whole is.
std::optional<double> satterthwaite(double total, double meanSquare, double df) {
    if (!(total > 0)) return std::nullopt;
    if (!(meanSquare > 0)) return kInfinite;
    return total * total / (meanSquare * meanSquare / df);
}

// A pair of tests compared on a variance of the difference of their means.
TestPair pairOf(const ReaderStudyAnalysis& a, std::size_t first, std::size_t second,
                double variance, std::optional<double> df) {
    TestPair pair;
    pair.first = first;
    pair.second = second;
    pair.difference = a.testMeans[first] - a.testMeans[second];
    pair.se = variance > 0 ? std::sqrt(variance) : 0.0;
    if (!(pair.se > 0)) return pair;
    pair.statistic = pair.difference / pair.se;
    pair.df = df;
    pair.p = twoSidedP(*pair.statistic, df);
    const double half = quantile975(df) * pair.se;
    pair.ci95 = Interval{pair.difference - half, pair.difference + half};
    return pair;
}

// --- The analysis of variance ------------------------------------------------------------------

// The mean of the covariances between areas (test i, reader j) and (test i', reader j') over
// the pairs `take` accepts.
template <class Take>
std::optional<double> meanCovariance(const ReaderStudyAnalysis& a, Take take) {
    const std::size_t readers = a.readers.size(), cells = a.auc.size();
    double sum = 0;
    std::size_t pairs = 0;
    for (std::size_t x = 0; x < cells; ++x)
        for (std::size_t y = 0; y < cells; ++y)
            if (take(x / readers, x % readers, y / readers, y % readers)) {
                sum += a.covarianceOf(x, y);
                ++pairs;
            }
    if (pairs == 0) return std::nullopt;
    return sum / static_cast<double>(pairs);
}

VarianceComponents components(const ReaderStudyAnalysis& a) {
    const std::size_t t = a.tests.size(), r = a.readers.size();
    VarianceComponents v;
    v.var = *meanCovariance(a, [](auto i, auto j, auto i2, auto j2) { return i == i2 && j == j2; });
    v.cov1 =
        *meanCovariance(a, [](auto i, auto j, auto i2, auto j2) { return i != i2 && j == j2; });
    v.cov2 = meanCovariance(a, [](auto i, auto j, auto i2, auto j2) { return i == i2 && j != j2; });
    v.cov3 = meanCovariance(a, [](auto i, auto j, auto i2, auto j2) { return i != i2 && j != j2; });

    const double grand =
        std::accumulate(a.testMeans.begin(), a.testMeans.end(), 0.0) / static_cast<double>(t);
    std::vector<double> readerMeans(r, 0.0);
    for (std::size_t i = 0; i < t; ++i)
        for (std::size_t j = 0; j < r; ++j)
            readerMeans[j] += a.aucOf(i, j) / static_cast<double>(t);
    double sumT = 0, sumR = 0, sumTR = 0;
    for (std::size_t i = 0; i < t; ++i)
        sumT += (a.testMeans[i] - grand) * (a.testMeans[i] - grand);
    for (std::size_t j = 0; j < r; ++j)
        sumR += (readerMeans[j] - grand) * (readerMeans[j] - grand);
    for (std::size_t i = 0; i < t; ++i)
        for (std::size_t j = 0; j < r; ++j) {
            const double e = a.aucOf(i, j) - a.testMeans[i] - readerMeans[j] + grand;
            sumTR += e * e;
        }
    const auto tf = static_cast<double>(t), rf = static_cast<double>(r);
    v.msT = rf * sumT / (tf - 1);
    if (r > 1) {
        v.msR = tf * sumR / (rf - 1);
        v.msTR = sumTR / ((tf - 1) * (rf - 1));
    }
    if (v.var > 0) {
        v.r1 = v.cov1 / v.var;
        if (v.cov2) v.r2 = *v.cov2 / v.var;
        if (v.cov3) v.r3 = *v.cov3 / v.var;
    }
    return v;
}

// Random readers and cases: F = MS(T) / (MS(T*R) + r max(Cov2 - Cov3, 0)) on t - 1 and
// Hillis's degrees of freedom (MS(T*R) + r max(Cov2 - Cov3, 0))^2 / (MS(T*R)^2 / ((t-1)(r-1))).
RandomReaders randomReaders(const ReaderStudyAnalysis& a) {
    const VarianceComponents& v = a.components;
    const std::size_t t = a.tests.size(), r = a.readers.size();
    const auto tf = static_cast<double>(t), rf = static_cast<double>(r);
    const double denominator = *v.msTR + rf * std::max(*v.cov2 - *v.cov3, 0.0);
    RandomReaders out;
    out.df1 = tf - 1;
    out.df2 = satterthwaite(denominator, *v.msTR, (tf - 1) * (rf - 1));
    if (out.df2) {
        out.f = v.msT / denominator;
        out.p = upperF(*out.f, out.df1, *out.df2);
    }
    for (std::size_t i = 0; i < t; ++i)
        for (std::size_t k = i + 1; k < t; ++k)
            out.pairs.push_back(pairOf(a, i, k, 2 * denominator / rf, out.df2));

    // Each test alone: its readers' spread, MS(R) of that test, and its own Cov2.
    for (std::size_t i = 0; i < t; ++i) {
        double msR = 0;
        for (std::size_t j = 0; j < r; ++j)
            msR += (a.aucOf(i, j) - a.testMeans[i]) * (a.aucOf(i, j) - a.testMeans[i]);
        msR /= rf - 1;
        const double cov2 = *meanCovariance(
            a, [i](auto i1, auto j, auto i2, auto j2) { return i1 == i && i2 == i && j != j2; });
        const double whole = msR + rf * std::max(cov2, 0.0);
        TestMean mean{i, a.testMeans[i], std::sqrt(std::max(whole, 0.0) / rf), std::nullopt,
                      std::nullopt};
        mean.df = satterthwaite(whole, msR, rf - 1);
        if (mean.df) {
            const double half = quantile975(mean.df) * mean.se;
            mean.ci95 = Interval{mean.auc - half, mean.auc + half};
        }
        out.tests.push_back(mean);
    }
    return out;
}

// Readers fixed: chi-square = (t - 1) MS(T) / (Var - Cov1 + (r - 1) max(Cov2 - Cov3, 0)) on
// t - 1 degrees of freedom.
FixedReaders fixedReaders(const ReaderStudyAnalysis& a) {
    const VarianceComponents& v = a.components;
    const std::size_t t = a.tests.size(), r = a.readers.size();
    const auto tf = static_cast<double>(t), rf = static_cast<double>(r);
    const double denominator = v.var - v.cov1 + (rf - 1) * std::max(*v.cov2 - *v.cov3, 0.0);
    FixedReaders out;
    out.df = tf - 1;
    if (denominator > kRoundingShare * v.var) {
        out.chiSquare = (tf - 1) * v.msT / denominator;
        out.p = upperChiSquare(*out.chiSquare, out.df);
    }
    const double variance = out.chiSquare ? 2 * denominator / rf : 0.0;
    for (std::size_t i = 0; i < t; ++i)
        for (std::size_t k = i + 1; k < t; ++k)
            out.pairs.push_back(pairOf(a, i, k, variance, std::nullopt));
    return out;
}

// --- One reader ---------------------------------------------------------------------------------

// x' M^- x for a positive semi-definite M, by its LDL' factors with the pivots that rounding
// leaves at 0 dropped (a generalised inverse), and the rank of M.
std::pair<double, std::size_t> quadraticForm(std::vector<double> m, const std::vector<double>& x) {
    const std::size_t n = x.size();
    double scale = 0;
    for (std::size_t i = 0; i < n; ++i)
        scale = std::max(scale, m[i * n + i]);
    std::vector<double> l(n * n, 0.0), d(n, 0.0);
    for (std::size_t j = 0; j < n; ++j) {
        double pivot = m[j * n + j];
        for (std::size_t k = 0; k < j; ++k)
            pivot -= l[j * n + k] * l[j * n + k] * d[k];
        if (!(pivot > kRoundingShare * scale)) continue; // this contrast adds nothing new
        d[j] = pivot;
        l[j * n + j] = 1;
        for (std::size_t i = j + 1; i < n; ++i) {
            double value = m[i * n + j];
            for (std::size_t k = 0; k < j; ++k)
                value -= l[i * n + k] * l[j * n + k] * d[k];
            l[i * n + j] = value / pivot;
        }
    }
    std::vector<double> z(n, 0.0);
    double form = 0;
    std::size_t rank = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (d[i] == 0) continue;
        double value = x[i];
        for (std::size_t k = 0; k < i; ++k)
            value -= l[i * n + k] * z[k];
        z[i] = value;
        form += value * value / d[i];
        ++rank;
    }
    return {form, rank};
}

OneReader oneReader(const ReaderStudyAnalysis& a) {
    const std::size_t t = a.tests.size();
    OneReader out;
    // The contrasts of each test with the next.
    const std::size_t c = t - 1;
    std::vector<double> differences(c), m(c * c);
    const auto s = [&](std::size_t i, std::size_t k) { return a.covarianceOf(i, k); };
    for (std::size_t i = 0; i < c; ++i) {
        differences[i] = a.auc[i] - a.auc[i + 1];
        for (std::size_t k = 0; k < c; ++k)
            m[i * c + k] = s(i, k) - s(i, k + 1) - s(i + 1, k) + s(i + 1, k + 1);
    }
    const auto [form, rank] = quadraticForm(m, differences);
    out.df = static_cast<double>(rank);
    if (rank > 0) {
        out.chiSquare = form;
        out.p = upperChiSquare(form, out.df);
    }
    std::vector<double> p;
    for (std::size_t i = 0; i < t; ++i)
        for (std::size_t k = i + 1; k < t; ++k) {
            const double variance = s(i, i) + s(k, k) - 2 * s(i, k);
            out.pairs.push_back(
                pairOf(a, i, k, variance > kRoundingShare * (s(i, i) + s(k, k)) ? variance : 0.0,
                       std::nullopt));
            if (out.pairs.back().p) p.push_back(*out.pairs.back().p);
        }
    const std::vector<double> adjusted = holmAdjusted(p);
    std::size_t next = 0;
    for (TestPair& pair : out.pairs)
        if (pair.p) pair.pHolm = adjusted[next++];
    return out;
}

} // namespace

std::string covarianceName(StudyCovariance method) {
    return method == StudyCovariance::DeLong ? "delong" : "jackknife";
}

std::string covarianceLabel(StudyCovariance method) {
    return method == StudyCovariance::DeLong ? "DeLong" : "jackknife";
}

std::vector<RocPoint> studyCurve(const ReaderStudy& study, std::size_t test,
                                 std::optional<std::size_t> reader) {
    std::vector<double> normal, abnormal;
    for (std::size_t j = 0; j < study.readers.size(); ++j) {
        if (reader && j != *reader) continue;
        const auto ratings = study.ratingsOf(test, j);
        normal.insert(normal.end(), ratings.begin(),
                      ratings.begin() + static_cast<std::ptrdiff_t>(study.nNormal));
        abnormal.insert(abnormal.end(),
                        ratings.begin() + static_cast<std::ptrdiff_t>(study.nNormal),
                        ratings.end());
    }
    // Highest first: a case is positive at a rating when rated there or higher.
    std::sort(normal.begin(), normal.end(), std::greater<>());
    std::sort(abnormal.begin(), abnormal.end(), std::greater<>());
    const auto n0 = static_cast<double>(normal.size()), n1 = static_cast<double>(abnormal.size());
    std::vector<RocPoint> curve{{0, 0}};
    std::size_t fp = 0, tp = 0;
    while (fp < normal.size() || tp < abnormal.size()) {
        const double next = std::max(fp < normal.size() ? normal[fp] : -kInfinite,
                                     tp < abnormal.size() ? abnormal[tp] : -kInfinite);
        while (fp < normal.size() && normal[fp] == next)
            ++fp;
        while (tp < abnormal.size() && abnormal[tp] == next)
            ++tp;
        curve.push_back({static_cast<double>(fp) / n0, static_cast<double>(tp) / n1});
    }
    return curve;
}

std::vector<double> holmAdjusted(const std::vector<double>& p) {
    std::vector<std::size_t> order(p.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return p[a] < p[b]; });
    std::vector<double> adjusted(p.size());
    double running = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        running = std::max(running, std::min(1.0, static_cast<double>(p.size() - k) * p[order[k]]));
        adjusted[order[k]] = running;
    }
    return adjusted;
}

ReaderStudyAnalysis analyseReaderStudy(const ReaderStudy& study, StudyCovariance method) {
    ReaderStudyAnalysis a;
    a.covariance = method;
    a.tests = study.tests;
    a.readers = study.readers;
    a.nNormal = study.nNormal;
    a.nAbnormal = study.nAbnormal();
    const std::size_t t = study.tests.size(), r = study.readers.size();
    std::vector<Placements> p;
    p.reserve(t * r);
    for (std::size_t i = 0; i < t; ++i)
        for (std::size_t j = 0; j < r; ++j) {
            p.push_back(placements(study.ratingsOf(i, j), study.nNormal));
            a.auc.push_back(p.back().area);
        }
    for (std::size_t i = 0; i < t; ++i)
        a.testMeans.push_back(
            std::accumulate(a.auc.begin() + static_cast<std::ptrdiff_t>(i * r),
                            a.auc.begin() + static_cast<std::ptrdiff_t>(i * r + r), 0.0) /
            static_cast<double>(r));
    a.covarianceMatrix = covarianceMatrix(p, a.nNormal, a.nAbnormal, method);
    a.components = components(a);
    if (r > 1) {
        a.randomReaders = randomReaders(a);
        a.fixedReaders = fixedReaders(a);
    } else {
        a.oneReader = oneReader(a);
    }
    return a;
}

} // namespace dalvira::core
