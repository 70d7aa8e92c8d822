#pragma once

#include "core/stats/analysis_state.h"

#include <cstdint>
#include <vector>

namespace dalvira::core {

// The empirical ROC points, trapezoid areas, area and its Hanley-McNeil standard error, written
// into `state` from roc rows 1 and 2. nN and nA are the group totals and must both be above 0.
void computeRocCurve(AnalysisState& state, std::int64_t nN, std::int64_t nA);

// Hanley and McNeil's standard error of an area from nN normal and nA abnormal cases (both
// above 0); 0 where rounding leaves the variance at or below 0.
double hanleyMcNeilSe(double area, std::int64_t nN, std::int64_t nA);

// The main window's two-tailed normal probability of |z| = x: a power series up to x = 6.8, an
// asymptotic expansion above, about five correct digits at the top of the series' range. p <= 0
// becomes 0 and an exact 1 becomes 0.9999. The main window alone uses it; every report reads
// its p from normalTwoSidedP.
double twoTailedP(double x);

// P(|Z| >= |z|) for a standard normal Z, to the last digit of a double over the whole range: 1
// at z = 0, falling smoothly into the subnormals far out; not a number stays not a number.
double normalTwoSidedP(double z);

// Counts by category (or by distinct score), the most normal first; both vectors have the same
// length. Twice the Mann-Whitney U of the abnormal group: each (normal, abnormal) pair counts 2
// when the abnormal case is rated higher and 1 on a tie, as a whole number, so an area from it
// is exact and 1 or 0 only where the groups are truly separated. Fits 64 bits while the
// number of pairs stays below 2^62 (a billion cases a group).
std::int64_t twiceMannWhitneyU(const std::vector<std::int64_t>& normal,
                               const std::vector<std::int64_t>& abnormal);
// The area: twice U over twice the number of pairs.
double areaFromTwiceU(std::int64_t twiceU, std::int64_t nNormal, std::int64_t nAbnormal);

} // namespace dalvira::core
