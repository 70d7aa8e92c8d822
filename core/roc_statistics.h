#pragma once

#include "analysis_state.h"

#include <cstdint>

namespace dalvira::core {

// The empirical ROC points, trapezoid areas, area and its Hanley-McNeil standard error, written
// into `state` from roc rows 1 and 2. nN and nA are the group totals and must both be above 0.
void computeRocCurve(AnalysisState& state, std::int64_t nN, std::int64_t nA);

// Hanley and McNeil's standard error of an area from nN normal and nA abnormal cases (both
// above 0); 0 where rounding leaves the variance at or below 0.
double hanleyMcNeilSe(double area, std::int64_t nN, std::int64_t nA);

// Two-tailed normal probability of |z| = x: a power series up to x = 6.8, an asymptotic
// expansion above. p <= 0 becomes 0 and an exact 1 becomes 0.9999.
double twoTailedP(double x);

} // namespace dalvira::core
