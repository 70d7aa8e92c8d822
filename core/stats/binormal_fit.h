#pragma once

#include "core/stats/curve_band.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dalvira::core {

// The binormal ROC model fitted by maximum likelihood to rating data (Dorfman and Alf, 1969):
// normal cases on a latent N(0, 1), abnormal cases on N(a / b, 1 / b^2), one threshold
// between each pair of neighbouring categories. Az = Phi(a / sqrt(1 + b^2)).
struct BinormalFit {
    double a = 0.0;
    double b = 0.0;
    std::vector<double> thresholds; // increasing, one fewer than the categories fitted
    double az = 0.0;
    double seAz = 0.0; // from the observed information
    double seA = 0.0;
    double seB = 0.0;
    double covAB = 0.0; // the covariance of a and b, from the same inverse
    double logLikelihood = 0.0;
    int categories = 0; // after categories empty in both groups were merged away
    // Pearson's goodness of fit over both groups' categories, on categories - 3 degrees of
    // freedom; with three categories the model is saturated and there is no test (no p).
    // Neighbouring categories are pooled first until every expected count is at least 1.
    double chiSquare = 0.0;
    int degreesOfFreedom = 0;
    int chiSquareCategories = 0;  // after that pooling
    bool sparseChiSquare = false; // an expected count below 1 even so
    std::optional<double> pFit;

    // The fitted curve's true-positive rate at a false-positive rate.
    double tprAt(double fpr) const;
};

struct BinormalResult {
    std::optional<BinormalFit> fit;
    std::string error; // why there is no fit, in words
};

// Counts by category, category 0 the most normal. Both vectors have the same length. No fit,
// with the reason, where the likelihood has no maximum: where no cut gives both rates between
// 0 and 1 (the groups are separated), where no normal case lies strictly between the lowest and
// the highest category of the abnormal cases (the likelihood climbs as b goes to infinity), or
// no abnormal case between those of the normal cases (as b goes to 0); also with fewer than
// three categories.
BinormalResult fitBinormal(const std::vector<std::int64_t>& normal,
                           const std::vector<std::int64_t>& abnormal);

// The fitted curve's pointwise 95% band by the delta method on the probit scale: at a
// false-positive rate x, probit(TPR) = a + b z with z = probit(x), whose variance is
// var a + z^2 var b + 2 z cov(a, b); the band is that line's estimate give or take 1.96 SEs,
// taken back through the normal distribution, so it stays within 0 to 1 and contains the
// curve. `points` rates from 0 to 1, denser near the ends where the curve bends most.
CurveBand binormalBand(const BinormalFit& fit, int points = 201);

// Standard normal distribution and its quantile.
double normalCdf(double x);
double normalQuantile(double p);

} // namespace dalvira::core
