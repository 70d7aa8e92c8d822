#include "core/stats/partial_area.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace dalvira::core {
namespace {

double rate(std::int64_t count, std::int64_t total) {
    return static_cast<double>(count) / static_cast<double>(total);
}

// The fewest of `total` cases whose rate, as a double, reaches `level` (in [0, 1]). Rates are
// compared as they are printed, a count over its total correctly rounded, so that a level of .9
// is reached by exactly 90 of 100 cases and not missed by a rounding of .9 * 100.
std::int64_t fewestReaching(double level, std::int64_t total) {
    auto count = static_cast<std::int64_t>(std::ceil(level * static_cast<double>(total)));
    count = std::clamp<std::int64_t>(count, 0, total);
    while (count > 0 && rate(count - 1, total) >= level)
        --count;
    while (count < total && rate(count, total) < level)
        ++count;
    return count;
}

// The curve walked along one axis. Along specificity: the thresholds from the most lenient, x
// the true negatives rising from 0 to nNormal and y the true positives falling from nAbnormal
// to 0. Along sensitivity: the thresholds from the strictest, x the true positives and y the
// true negatives. Either way y never rises as x grows, so one walk serves both.
class Walk {
public:
    Walk(CurveCounts c, PartialAreaFocus along)
        : xSteps_(along == PartialAreaFocus::Specificity ? c.normal : c.abnormal),
          ySteps_(along == PartialAreaFocus::Specificity ? c.abnormal : c.normal),
          fromStrictest_(along == PartialAreaFocus::Sensitivity),
          nX_(along == PartialAreaFocus::Specificity ? c.nNormal : c.nAbnormal),
          nY_(along == PartialAreaFocus::Specificity ? c.nAbnormal : c.nNormal) {}

    // Calls step(x, y, x1, y1) for each segment from (x, y) to (x1, y1), in order (from the
    // last backwards when `backwards`), until it returns false.
    template <typename Step> void segments(Step step, bool backwards = false) const {
        const std::size_t n = xSteps_.size();
        const auto index = [&](std::size_t s) { return fromStrictest_ ? n - 1 - s : s; };
        if (!backwards) {
            std::int64_t x = 0, y = nY_;
            for (std::size_t s = 0; s < n; ++s) {
                const std::int64_t x1 = x + xSteps_[index(s)], y1 = y - ySteps_[index(s)];
                if (!step(x, y, x1, y1)) return;
                x = x1;
                y = y1;
            }
        } else {
            std::int64_t x1 = nX_, y1 = 0;
            for (std::size_t s = n; s-- > 0;) {
                const std::int64_t x = x1 - xSteps_[index(s)], y = y1 + ySteps_[index(s)];
                if (!step(x, y, x1, y1)) return;
                x1 = x;
                y1 = y;
            }
        }
    }

    // The rate y where the rate x is `level`: the first point at it, which has the highest y of
    // any there, or the straight line between the points either side. That is on the one
    // segment with x < needed <= x1, found from whichever end of the curve is nearer.
    double yAt(double level) const {
        const std::int64_t needed = fewestReaching(level, nX_);
        const bool exact = rate(needed, nX_) == level;
        if (needed == 0 && exact) return 1.0; // the walk's first point
        const bool backwards = level > 0.5;
        double y = 1.0;
        segments(
            [&](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
                if (backwards ? x0 >= needed : x1 < needed) return true;
                if (exact && x1 == needed) {
                    y = rate(y1, nY_);
                } else { // x0 < needed <= x1, so the segment is not vertical
                    const double share = (level - rate(x0, nX_)) / (rate(x1, nX_) - rate(x0, nX_));
                    y = (static_cast<double>(y0) + share * static_cast<double>(y1 - y0)) /
                        static_cast<double>(nY_);
                }
                return false;
            },
            backwards);
        return y;
    }

    // The area under y over x from `low` to 1. Whole segments are summed as whole numbers (twice
    // the trapezoids, in cases squared), so that over the whole range it is the area from the
    // pair counts exactly; the one segment cut at `low` is interpolated.
    double areaFrom(double low) const {
        const double start = low * static_cast<double>(nX_);
        std::int64_t twiceWhole = 0;
        double cut = 0.0;
        segments([&](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
            if (static_cast<double>(x0) >= start) {
                twiceWhole += (x1 - x0) * (y0 + y1);
            } else if (static_cast<double>(x1) > start) {
                const double yStart = static_cast<double>(y0) + (start - static_cast<double>(x0)) /
                                                                    static_cast<double>(x1 - x0) *
                                                                    static_cast<double>(y1 - y0);
                cut = (static_cast<double>(x1) - start) * (yStart + static_cast<double>(y1));
            }
            return true;
        });
        return (static_cast<double>(twiceWhole) + cut) /
               (2.0 * static_cast<double>(nX_) * static_cast<double>(nY_));
    }

private:
    const std::vector<std::int64_t>& xSteps_;
    const std::vector<std::int64_t>& ySteps_;
    bool fromStrictest_;
    std::int64_t nX_, nY_;
};

std::optional<CurveCounts> checked(const std::vector<std::int64_t>& normal,
                                   const std::vector<std::int64_t>& abnormal) {
    if (normal.size() != abnormal.size()) return std::nullopt;
    std::int64_t nN = 0, nA = 0;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        if (normal[k] < 0 || abnormal[k] < 0) return std::nullopt;
        nN += normal[k];
        nA += abnormal[k];
    }
    if (nN == 0 || nA == 0) return std::nullopt;
    return CurveCounts{normal, abnormal, nN, nA};
}

bool isRate(double level) {
    return level >= 0.0 && level <= 1.0;
}

} // namespace

double readSensitivity(CurveCounts counts, double specificity) {
    return Walk(counts, PartialAreaFocus::Specificity).yAt(specificity);
}

double readSpecificity(CurveCounts counts, double sensitivity) {
    return Walk(counts, PartialAreaFocus::Sensitivity).yAt(sensitivity);
}

double partialAreaUnderCurve(CurveCounts counts, PartialAreaRange range) {
    return Walk(counts, range.focus).areaFrom(range.low);
}

std::optional<double> sensitivityAtSpecificity(const std::vector<std::int64_t>& normal,
                                               const std::vector<std::int64_t>& abnormal,
                                               double specificity) {
    const std::optional<CurveCounts> counts = checked(normal, abnormal);
    if (!counts || !isRate(specificity)) return std::nullopt;
    return readSensitivity(*counts, specificity);
}

std::optional<double> specificityAtSensitivity(const std::vector<std::int64_t>& normal,
                                               const std::vector<std::int64_t>& abnormal,
                                               double sensitivity) {
    const std::optional<CurveCounts> counts = checked(normal, abnormal);
    if (!counts || !isRate(sensitivity)) return std::nullopt;
    return readSpecificity(*counts, sensitivity);
}

double mcClishStandardised(double partialArea, PartialAreaRange range) {
    const double width = 1.0 - range.low;
    const double most = width, least = width * width / 2.0;
    return (1.0 + (partialArea - least) / (most - least)) / 2.0;
}

std::optional<PartialArea> partialArea(const std::vector<std::int64_t>& normal,
                                       const std::vector<std::int64_t>& abnormal,
                                       PartialAreaRange range) {
    const std::optional<CurveCounts> counts = checked(normal, abnormal);
    if (!counts || !(range.low >= 0.0 && range.low < 1.0)) return std::nullopt;
    PartialArea result;
    result.range = range;
    result.area = partialAreaUnderCurve(*counts, range);
    result.standardised = mcClishStandardised(result.area, range);
    return result;
}

std::string rangeText(PartialAreaRange range) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << (range.focus == PartialAreaFocus::Specificity ? "specificity" : "sensitivity")
         << " from " << range.low << " to 1";
    return text.str();
}

} // namespace dalvira::core
