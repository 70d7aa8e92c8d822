#include "core/stats/bootstrap.h"

#include "core/stats/roc_statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <thread>

namespace dalvira::core {
namespace {

// Each replicate's own stream, from the seed and the replicate's number alone, so that which
// thread draws a replicate changes nothing. std::seed_seq and std::mt19937_64 are defined to
// the bit by the standard, unlike the standard distributions, so any library draws the same.
std::mt19937_64 replicateEngine(std::uint64_t seed, std::uint64_t replicate) {
    const auto low = [](std::uint64_t v) { return static_cast<std::uint32_t>(v); };
    const auto high = [](std::uint64_t v) { return static_cast<std::uint32_t>(v >> 32); };
    std::seed_seq words{low(seed), high(seed), low(replicate), high(replicate)};
    return std::mt19937_64(words);
}

__extension__ using Wide = unsigned __int128;

// A whole number in [0, n), n > 0, every one equally likely: the high half of a 64-bit draw
// times n, drawing again in the rare case that would favour some numbers (Lemire's method).
std::uint64_t drawBelow(std::mt19937_64& engine, std::uint64_t n) {
    Wide product = static_cast<Wide>(engine()) * n;
    auto lowHalf = static_cast<std::uint64_t>(product);
    if (lowHalf < n) {
        const std::uint64_t rejected = (0 - n) % n; // 2^64 mod n
        while (lowHalf < rejected) {
            product = static_cast<Wide>(engine()) * n;
            lowHalf = static_cast<std::uint64_t>(product);
        }
    }
    return static_cast<std::uint64_t>(product >> 64);
}

// For each case of a group, by rank, the threshold slot its score is at: a draw of a case is
// then a draw of a rank and one look-up, with no sorting in a replicate.
std::vector<std::uint32_t> slotsOfCases(const std::vector<std::int64_t>& counts) {
    std::vector<std::uint32_t> slots;
    std::int64_t total = 0;
    for (const std::int64_t c : counts)
        total += c;
    slots.reserve(static_cast<std::size_t>(total));
    for (std::size_t k = 0; k < counts.size(); ++k)
        slots.insert(slots.end(), static_cast<std::size_t>(counts[k]),
                     static_cast<std::uint32_t>(k));
    return slots;
}

class Sampler {
public:
    explicit Sampler(const ThresholdCounts& counts)
        : normal_(slotsOfCases(counts.normal)), abnormal_(slotsOfCases(counts.abnormal)) {}

    // The counts of one replicate into `normal` and `abnormal`, which have a slot for every
    // threshold: the normal cases drawn first, then the abnormal, from one stream.
    void draw(std::uint64_t seed, int replicate, std::vector<std::int64_t>& normal,
              std::vector<std::int64_t>& abnormal) const {
        std::mt19937_64 engine = replicateEngine(seed, static_cast<std::uint64_t>(replicate));
        drawGroup(engine, normal_, normal);
        drawGroup(engine, abnormal_, abnormal);
    }

private:
    static void drawGroup(std::mt19937_64& engine, const std::vector<std::uint32_t>& slots,
                          std::vector<std::int64_t>& counts) {
        std::fill(counts.begin(), counts.end(), 0);
        const std::uint64_t n = slots.size();
        for (std::uint64_t i = 0; i < n; ++i)
            ++counts[slots[drawBelow(engine, n)]];
    }

    std::vector<std::uint32_t> normal_, abnormal_;
};

// The largest Youden J, compared on whole counts as the analyses do, the most lenient threshold
// on a tie; none unless one does better than chance.
std::optional<std::size_t> bestYouden(const std::vector<std::int64_t>& normal,
                                      const std::vector<std::int64_t>& abnormal, std::int64_t nN,
                                      std::int64_t nA, bool emptyThresholdsStand) {
    std::optional<std::size_t> best;
    std::int64_t normalBelow = 0, abnormalBelow = 0, bestKey = nN * nA; // J = 0
    for (std::size_t k = 0; k < normal.size(); ++k) {
        if (emptyThresholdsStand || normal[k] + abnormal[k] > 0) {
            const std::int64_t key = (nA - abnormalBelow) * nN + normalBelow * nA;
            if (key > bestKey) {
                bestKey = key;
                best = k;
            }
        }
        normalBelow += normal[k];
        abnormalBelow += abnormal[k];
    }
    return best;
}

struct Values {
    double area = 0.0;
    double sensitivity = 0.0;
    double specificity = 0.0;
    double partialArea = 0.0;
    std::optional<std::size_t> best;
};

// Every statistic of one set of counts: the data's and each replicate's by the same code.
Values valuesOf(const std::vector<std::int64_t>& normal, const std::vector<std::int64_t>& abnormal,
                std::int64_t nN, std::int64_t nA, const BootstrapOptions& options,
                bool emptyThresholdsStand) {
    const CurveCounts counts{normal, abnormal, nN, nA};
    Values v;
    v.area = areaFromTwiceU(twiceMannWhitneyU(normal, abnormal), nN, nA);
    v.sensitivity = readSensitivity(counts, options.specificity);
    v.specificity = readSpecificity(counts, options.sensitivity);
    if (options.partialArea) v.partialArea = partialAreaUnderCurve(counts, *options.partialArea);
    v.best = bestYouden(normal, abnormal, nN, nA, emptyThresholdsStand);
    return v;
}

// The 2.5th and 97.5th percentiles, linearly interpolated between order statistics.
Interval percentiles(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto at = [&](double p) {
        const double h = static_cast<double>(values.size() - 1) * p;
        const auto below = static_cast<std::size_t>(std::floor(h));
        if (below + 1 >= values.size()) return values.back();
        return values[below] +
               (h - static_cast<double>(below)) * (values[below + 1] - values[below]);
    };
    return {at(0.025), at(0.975)};
}

// The same percentiles by nearest rank: each limit is one of the values.
Interval nearestRankPercentiles(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t m = values.size();
    const auto at = [&](std::size_t perMille) {
        const std::size_t rank = (m * perMille + 999) / 1000; // ceil(m p), whole numbers
        return values[std::max<std::size_t>(rank, 1) - 1];
    };
    return {at(25), at(975)};
}

bool isRate(double v) {
    return v >= 0.0 && v <= 1.0;
}

std::int64_t total(const std::vector<std::int64_t>& counts) {
    std::int64_t sum = 0;
    for (const std::int64_t c : counts) {
        if (c < 0) return -1;
        sum += c;
    }
    return sum;
}

unsigned threadCount(const BootstrapOptions& options) {
    const unsigned wanted =
        options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    return std::min(wanted, static_cast<unsigned>(options.replicates));
}

} // namespace

ThresholdCounts thresholdCounts(const ScoreAnalysis& analysis) {
    return {analysis.thresholds, analysis.normal, analysis.abnormal, false};
}

ThresholdCounts thresholdCounts(const AnalysisReport& report) {
    ThresholdCounts counts{{}, report.normal, report.abnormal, true};
    for (std::size_t k = 0; k < report.normal.size(); ++k)
        counts.thresholds.push_back(static_cast<double>(k + 1));
    return counts;
}

ThresholdCounts bootstrapReplicate(const ThresholdCounts& counts, std::uint64_t seed,
                                   int replicate) {
    ThresholdCounts drawn = counts;
    Sampler(counts).draw(seed, replicate, drawn.normal, drawn.abnormal);
    return drawn;
}

std::optional<BootstrapResult> bootstrap(const ThresholdCounts& counts,
                                         const BootstrapOptions& options) {
    const std::size_t slots = counts.thresholds.size();
    const std::int64_t nN = total(counts.normal), nA = total(counts.abnormal);
    if (counts.normal.size() != slots || counts.abnormal.size() != slots || nN <= 0 || nA <= 0 ||
        slots > std::numeric_limits<std::uint32_t>::max() || options.replicates < 1 ||
        !isRate(options.specificity) || !isRate(options.sensitivity) ||
        (options.partialArea &&
         !(options.partialArea->low >= 0.0 && options.partialArea->low < 1.0)))
        return std::nullopt;

    const int replicates = options.replicates;
    const Sampler sampler(counts);
    std::vector<Values> drawn(static_cast<std::size_t>(replicates));

    // Replicates are handed out one at a time, each written to its own place: the results are
    // the same whichever thread draws which. Every buffer is made here, before any thread runs.
    const unsigned threads = threadCount(options);
    struct Buffers {
        std::vector<std::int64_t> normal, abnormal;
    };
    std::vector<Buffers> buffers(
        threads, Buffers{std::vector<std::int64_t>(slots), std::vector<std::int64_t>(slots)});
    std::atomic<int> next{0}, done{0};
    double reported = 0.0;
    const auto cancelled = [&] { return options.cancel && options.cancel->load(); };
    const auto work = [&](Buffers& own, bool reports) {
        while (!cancelled()) {
            const int r = next.fetch_add(1);
            if (r >= replicates) return;
            sampler.draw(options.seed, r, own.normal, own.abnormal);
            drawn[static_cast<std::size_t>(r)] =
                valuesOf(own.normal, own.abnormal, nN, nA, options, counts.emptyThresholdsStand);
            const int finished = done.fetch_add(1) + 1;
            if (reports && options.progress) {
                reported = static_cast<double>(finished) / replicates;
                options.progress(reported);
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (unsigned t = 1; t < threads; ++t)
            helpers.emplace_back(work, std::ref(buffers[t]), false);
        work(buffers[0], true);
    }
    if (cancelled()) return std::nullopt;
    if (options.progress && reported < 1.0) options.progress(1.0);

    const Values observed =
        valuesOf(counts.normal, counts.abnormal, nN, nA, options, counts.emptyThresholdsStand);
    const auto interval = [&](double Values::*field) {
        std::vector<double> values;
        values.reserve(drawn.size());
        for (const Values& v : drawn)
            values.push_back(v.*field);
        return percentiles(std::move(values));
    };

    BootstrapResult result;
    result.replicates = replicates;
    result.seed = options.seed;
    result.area = {observed.area, interval(&Values::area)};
    result.specificity = options.specificity;
    result.sensitivityAtSpecificity = {observed.sensitivity, interval(&Values::sensitivity)};
    result.sensitivity = options.sensitivity;
    result.specificityAtSensitivity = {observed.specificity, interval(&Values::specificity)};
    if (observed.best) result.bestThreshold = counts.thresholds[*observed.best];
    std::vector<double> best;
    for (const Values& v : drawn)
        if (v.best) best.push_back(counts.thresholds[*v.best]);
    result.replicatesWithoutBestThreshold = replicates - static_cast<int>(best.size());
    if (!best.empty()) result.bestThresholdCi = nearestRankPercentiles(std::move(best));
    result.method = "percentile bootstrap, " + std::to_string(replicates) +
                    " stratified replicates, seed " + std::to_string(options.seed);
    if (const auto& range = options.partialArea) {
        PartialArea partial;
        partial.range = *range;
        partial.area = observed.partialArea;
        partial.standardised = mcClishStandardised(partial.area, *range);
        const Interval ci = interval(&Values::partialArea);
        partial.ci = ci;
        partial.standardisedCi =
            Interval{mcClishStandardised(ci.low, *range), mcClishStandardised(ci.high, *range)};
        partial.method = result.method;
        result.partialArea = partial;
    }
    return result;
}

} // namespace dalvira::core
