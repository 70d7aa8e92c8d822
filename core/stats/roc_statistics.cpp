#include "core/stats/roc_statistics.h"

#include <boost/math/special_functions/erf.hpp>

#include <algorithm>
#include <cmath>

namespace dalvira::core {

void computeRocCurve(AnalysisState& state, std::int64_t nN, std::int64_t nA) {
    constexpr int kCuts = AnalysisState::kCutScores;
    // The cases at or above each cut score, summed as integers from the top. Below 2^53 cases
    // a sum of the counts as doubles is exact too, so the rates are the same to the bit.
    std::int64_t normalAbove = 0, abnormalAbove = 0;
    for (int j = kCuts; j >= 1; --j) {
        normalAbove += state.roc[1][j];
        abnormalAbove += state.roc[2][j];
        state.fpr[j] = static_cast<double>(normalAbove) / static_cast<double>(nN);
        state.tpr[j] = static_cast<double>(abnormalAbove) / static_cast<double>(nA);
    }

    // The last trapezoid runs to (0, 0), so shifting the counts by a category moves nothing.
    state.area = 0.0;
    for (int i = 1; i <= kCuts; ++i) {
        state.auc[i] = ((state.tpr[i + 1] + state.tpr[i]) / 2) * (state.fpr[i] - state.fpr[i + 1]);
        state.area = state.auc[i] + state.area;
    }
    // Rounding in the sum can carry a perfect separation a hair past 1 (or below 0); the
    // true area never leaves [0, 1], and with at most 10^9 cases a side it differs from the
    // ends by far more than that hair whenever it is not exactly 0 or 1.
    state.area = std::clamp(state.area, 0.0, 1.0);

    state.se = hanleyMcNeilSe(state.area, nN, nA);
}

double hanleyMcNeilSe(double area, std::int64_t nN, std::int64_t nA) {
    // Hanley and McNeil (1982): the abnormal count goes with Q1, the normal count with Q2.
    const double a = area;
    const double q1 = a / (2 - a);
    const double q2 = (2 * (a * a)) / (1 + a);
    const double u = (q1 - a * a) * static_cast<double>(nA - 1) + (1 - a) * a;
    const double w = (q2 - a * a) * static_cast<double>(nN - 1);
    const double variance = (w + u) / static_cast<double>(nN * nA);
    // At an area of exactly 0 or 1 the variance is 0 and rounding may leave it a hair below.
    return variance > 0 ? std::sqrt(variance) : 0.0;
}

double twoTailedP(double x) {
    constexpr double c0 = 0.3989422804014327; // 1 / sqrt(2 pi)
    double p = 0.0;
    if (x > 6.8) {
        const double x2 = x * x;
        const double bracket = 1 - 1 / ((x2 + 3) - 1 / (0.22 * x2 + 0.704));
        const double q = (c0 * std::exp(-x2 / 2)) * bracket / x;
        p = 2 * q;
    } else if (x == 0) {
        p = 0.9999;
    } else {
        // The series converges in at most 36 passes on 0 < x <= 6.8; the cap only guards
        // against a not-a-number, which would never settle.
        constexpr int kMaxPasses = 200;
        double i = 2, t = 1, s = 1, sPrev = 0;
        double a = x * x / 4;
        const double b = x * x / 4;
        for (int pass = 0; pass < kMaxPasses; ++pass) {
            t = ((a - t) * b) / i;
            i += 1;
            s = t / i + s;
            if (s == sPrev) break;
            a = ((t - a) * b) / i;
            i += 1;
            sPrev = s;
        }
        const double m = ((c0 * x) * std::exp(-b / 2)) * s;
        p = (0.5 - m) * 2;
    }
    if (!(p > 0)) p = 0; // also catches not-a-number
    if (p == 1) p = 0.9999;
    return p;
}

double normalTwoSidedP(double z) {
    // erfc(|z| / sqrt 2): the argument is formed in long double, since far out the p's relative
    // error is about z^2 times the argument's, which in double would cost three or four digits.
    constexpr long double kSqrtHalf = 0.707106781186547524400844362104849039L;
    if (std::isnan(z)) return z;
    return static_cast<double>(
        boost::math::erfc(std::fabs(static_cast<long double>(z)) * kSqrtHalf));
}

std::int64_t twiceMannWhitneyU(const std::vector<std::int64_t>& normal,
                               const std::vector<std::int64_t>& abnormal) {
    std::int64_t twiceU = 0, normalBelow = 0;
    for (std::size_t k = 0; k < normal.size() && k < abnormal.size(); ++k) {
        twiceU += abnormal[k] * (2 * normalBelow + normal[k]);
        normalBelow += normal[k];
    }
    return twiceU;
}

double areaFromTwiceU(std::int64_t twiceU, std::int64_t nNormal, std::int64_t nAbnormal) {
    return static_cast<double>(twiceU) / static_cast<double>(2 * nNormal * nAbnormal);
}

} // namespace dalvira::core
