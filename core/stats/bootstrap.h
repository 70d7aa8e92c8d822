#pragma once

#include "core/stats/analysis_report.h"
#include "core/stats/curve_band.h"
#include "core/stats/partial_area.h"
#include "core/stats/score_analysis.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dalvira::core {

// The cases of an analysis as counts at each threshold, the most lenient first: what the
// bootstrap draws from.
struct ThresholdCounts {
    std::vector<double> thresholds; // in the scores' units; a table's cut scores 1, 2, ...
    std::vector<std::int64_t> normal;
    std::vector<std::int64_t> abnormal;
    // A table's cut scores are thresholds whether or not a case falls in their category. The
    // thresholds of raw scores are the scores the cases hold, so in a set of cases drawn again
    // a score no case drew is no threshold (it would tie with the next one and, as the most
    // lenient of the tie, be chosen as best).
    bool emptyThresholdsStand = false;
};
ThresholdCounts thresholdCounts(const ScoreAnalysis& analysis);
ThresholdCounts thresholdCounts(const AnalysisReport& report);

inline constexpr int kBootstrapReplicates = 2000;
inline constexpr std::uint64_t kBootstrapSeed = 20261214;

struct BootstrapOptions {
    int replicates = kBootstrapReplicates;
    // The same seed gives the same replicates on any machine, compiler or number of threads.
    std::uint64_t seed = kBootstrapSeed;
    double specificity = 0.9; // the sensitivity is read where the specificity is this
    double sensitivity = 0.9; // and the specificity where the sensitivity is this
    std::optional<PartialAreaRange> partialArea; // the partial area too, when set
    // A pointwise band too, at these false-positive rates (increasing), when any are given: at
    // each, the percentile interval of the replicates' sensitivities there.
    std::vector<double> bandFalsePositiveRates;
    unsigned threads = 0; // 0: one for each core
    // Called on the calling thread with the share of the replicates done, from 0 to 1.
    std::function<void(double)> progress;
    // Read before each replicate: once it is true the run stops and gives none.
    const std::atomic<bool>* cancel = nullptr;
};

// A statistic of the cases as observed, and the 2.5th and 97.5th percentiles of its replicates
// (linear interpolation between neighbouring replicates).
struct BootstrapEstimate {
    double estimate = 0.0;
    Interval ci;
};

struct BootstrapResult {
    int replicates = 0;
    std::uint64_t seed = 0;
    BootstrapEstimate area;
    // Both read as kCurveReadingMethod says, from the data and from each replicate alike.
    double specificity = 0.0;
    BootstrapEstimate sensitivityAtSpecificity;
    double sensitivity = 0.0;
    BootstrapEstimate specificityAtSensitivity;
    // The threshold of the largest Youden J, the most lenient on a tie, in the scores' units (a
    // table's cut score): none where no threshold does better than chance.
    std::optional<double> bestThreshold;
    // The replicates' best thresholds at their 2.5th and 97.5th percentiles by nearest rank, so
    // that the limits are thresholds; replicates with no best threshold are left out, and the
    // interval is none when every one has none.
    std::optional<Interval> bestThresholdCi;
    int replicatesWithoutBestThreshold = 0;
    std::optional<PartialArea> partialArea; // with its intervals and method, when asked for
    CurveBand band;                         // when asked for
    // "percentile bootstrap, 2000 stratified replicates, seed 20261214"
    std::string method;
};

// The stratified bootstrap: each replicate draws as many normal cases as there are, with
// replacement, from the normal cases alone, and the abnormal cases from the abnormal alone, so
// every replicate keeps the groups' sizes. None where a group is empty, the counts do not match,
// a group holds 2^32 cases or more, a level
// lies outside [0, 1], the partial area's low end outside [0, 1), replicates < 1, or the
// run was cancelled.
std::optional<BootstrapResult> bootstrap(const ThresholdCounts& counts,
                                         const BootstrapOptions& options = {});

// The counts of replicate `replicate` (from 0) as the bootstrap draws them with this seed.
ThresholdCounts bootstrapReplicate(const ThresholdCounts& counts, std::uint64_t seed,
                                   int replicate);

} // namespace dalvira::core
