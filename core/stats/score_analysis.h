#pragma once

#include "core/stats/analysis_report.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dalvira::core {

// The sensitivities and specificities whose thresholds the analysis looks up, as fractions so
// that "reaches .90" is decided on the counts, never on a rounded rate.
struct RateLevel {
    std::int64_t numerator;
    std::int64_t denominator;
    double value() const {
        return static_cast<double>(numerator) / static_cast<double>(denominator);
    }
};
inline constexpr std::array<RateLevel, 3> kRateLevels = {{{4, 5}, {9, 10}, {19, 20}}};

// The analysis of raw scores, ungrouped: every distinct score is a threshold of its own.
//
// The thresholds run from the most lenient (every case positive) to the strictest, as the cut
// scores of a grouped table do: in ascending order of score when higher scores are the more
// abnormal, in descending order when lower ones are. A case is positive at a threshold when its
// score is at or above it (at or below it when lower is abnormal).
struct ScoreAnalysis {
    bool higherIsAbnormal = true;
    std::int64_t nNormal = 0;
    std::int64_t nAbnormal = 0;

    // One entry per distinct score, in threshold order: the score and the cases holding it.
    std::vector<double> thresholds;
    std::vector<std::int64_t> normal;
    std::vector<std::int64_t> abnormal;

    // The share of pairs ranked right, ties counting one half, from whole-number pair counts.
    double area = 0.0;
    double seHanleyMcNeil = 0.0;
    std::optional<Interval> ciHanleyMcNeil; // none where the SE is 0
    // (area - .5) / the Hanley-McNeil SE at the observed area; none where the SE is 0. A
    // distance from .5, not a test: the test of area .5 is mannWhitney.
    std::optional<double> z;
    std::optional<double> seDeLong;        // none with a single case in a group
    std::optional<Interval> ciDeLong;      // none where DeLong's SE is 0 or not defined
    std::optional<Interval> ciDeLongLogit; // on the logit scale, back-transformed
    std::optional<RankTest> mannWhitney;   // none when every case has the same score

    // Index of the largest J, the most lenient threshold on a tie; none where no threshold
    // does better than chance.
    std::optional<std::size_t> bestYouden;
    // Index of the strictest threshold whose sensitivity reaches each level of kRateLevels,
    // and of the most lenient whose specificity does; none where no threshold reaches it.
    std::array<std::optional<std::size_t>, kRateLevels.size()> atSensitivity;
    std::array<std::optional<std::size_t>, kRateLevels.size()> atSpecificity;

    // Sentences on what limits the numbers above; empty when nothing does.
    std::vector<std::string> warnings;

    std::optional<double> bestThresholdYouden() const {
        return bestYouden ? std::optional(thresholds[*bestYouden]) : std::nullopt;
    }
};

// The analysis of the scores of the normal and the abnormal cases, which must be finite
// numbers. The vectors are taken over and sorted in place: the memory needed is the scores once
// and the distinct scores with their counts. None unless both groups hold a case.
std::optional<ScoreAnalysis> analyseScores(std::vector<double> normal, std::vector<double> abnormal,
                                           bool higherIsAbnormal = true);

// The rates at one threshold.
struct ThresholdRow : Accuracy {
    double threshold = 0.0;
    std::int64_t truePositive = 0; // abnormal cases called positive
    std::int64_t trueNegative = 0; // normal cases called negative
};

// Walks the thresholds in order, so that every row costs the same however many there are.
class ThresholdWalk {
public:
    explicit ThresholdWalk(const ScoreAnalysis& analysis) : analysis_(analysis) {}
    // The row at `index`, which must not be below the index of the row asked for last.
    ThresholdRow row(std::size_t index);

private:
    const ScoreAnalysis& analysis_;
    std::size_t next_ = 0; // the counts below hold the thresholds before this one
    std::int64_t normalBelow_ = 0;
    std::int64_t abnormalBelow_ = 0;
    // Neighbouring thresholds mostly share one of the two counts: its interval is kept.
    std::int64_t lastTruePositive_ = -1;
    Interval lastSensitivityCi_;
    std::int64_t lastTrueNegative_ = -1;
    Interval lastSpecificityCi_;
};

// The row at one threshold, for a single look-up (a walk from the first row).
ThresholdRow thresholdRow(const ScoreAnalysis& analysis, std::size_t index);

// The empirical curve as (1 - specificity, sensitivity) points from (0, 0) to (1, 1), the
// strictest threshold first, thinned so that neighbours lie at least `step` apart on an axis:
// enough for a picture of any number of thresholds.
std::vector<std::pair<double, double>> curvePoints(const ScoreAnalysis& analysis, double step);

} // namespace dalvira::core
