#pragma once

#include "core/stats/analysis_report.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dalvira::core {

// Readings of the empirical ROC curve: the operating points of the thresholds joined by straight
// lines. The counts are by threshold in threshold order, the most lenient first, as
// ScoreAnalysis and AnalysisReport hold them; both groups must hold a case.

// The sensitivity where the curve's specificity is `specificity`: on the straight line between
// the two operating points either side of it, and where several thresholds share that
// specificity (the curve runs straight up there), the highest of their sensitivities. None
// unless the specificity lies in [0, 1] and both groups hold a case.
std::optional<double> sensitivityAtSpecificity(const std::vector<std::int64_t>& normal,
                                               const std::vector<std::int64_t>& abnormal,
                                               double specificity);
// The mirror: the specificity where the sensitivity is `sensitivity`, the highest where several
// thresholds share that sensitivity.
std::optional<double> specificityAtSensitivity(const std::vector<std::int64_t>& normal,
                                               const std::vector<std::int64_t>& abnormal,
                                               double sensitivity);

// How the two readings above are made, for a report's note on method.
inline constexpr const char* kCurveReadingMethod =
    "read from the empirical curve with straight lines between operating points; where "
    "several thresholds share the level, the best rate among them";

// A part of the curve: specificity from `low` to 1 (the strict end, where a screening test must
// work) or sensitivity from `low` to 1 (the lenient end).
enum class PartialAreaFocus { Specificity, Sensitivity };
struct PartialAreaRange {
    PartialAreaFocus focus = PartialAreaFocus::Specificity;
    double low = 0.8; // in [0, 1)
};

// "specificity from 0.8 to 1"
std::string rangeText(PartialAreaRange range);

struct PartialArea {
    PartialAreaRange range;
    // The area under the empirical curve over the range: the integral of sensitivity over
    // specificity from low to 1 (of specificity over sensitivity for the sensitivity focus), by
    // trapezoids, the curve cut at `low` by straight-line interpolation. From 0 to 1 - low.
    double area = 0.0;
    // McClish's standardised partial area, (1 + (area - min) / (max - min)) / 2 with max =
    // 1 - low and min = (1 - low)^2 / 2, the area of the diagonal over the range: .5 for a
    // curve on the diagonal, 1 for a perfect test.
    double standardised = 0.0;
    // 95% intervals from the bootstrap (bootstrap.h), when one was run; the standardised
    // interval is the area's carried through McClish's formula, which only rescales it.
    std::optional<Interval> ci;
    std::optional<Interval> standardisedCi;
    std::string method; // how the interval was found; empty without one
};

// None unless 0 <= low < 1 and both groups hold a case.
std::optional<PartialArea> partialArea(const std::vector<std::int64_t>& normal,
                                       const std::vector<std::int64_t>& abnormal,
                                       PartialAreaRange range);
double mcClishStandardised(double partialArea, PartialAreaRange range);

// The readings with no checks, the group sizes given: for the many sets of counts of one shape
// that a bootstrap draws, once the functions above have vouched for the first.
struct CurveCounts {
    const std::vector<std::int64_t>& normal;
    const std::vector<std::int64_t>& abnormal;
    std::int64_t nNormal;
    std::int64_t nAbnormal;
};
double readSensitivity(CurveCounts counts, double specificity);
double readSpecificity(CurveCounts counts, double sensitivity);
double partialAreaUnderCurve(CurveCounts counts, PartialAreaRange range);

} // namespace dalvira::core
