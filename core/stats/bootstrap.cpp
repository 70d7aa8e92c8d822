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

// Whole numbers in [0, n), every one equally likely: the high half of a random 32-bit word
// times n, drawing again in the rare case that would favour some numbers (Lemire's method). Each
// 64-bit output of the engine gives two words, the low half first.
class Draws {
public:
    explicit Draws(std::mt19937_64& engine) : engine_(engine) {}

    std::uint32_t below(std::uint32_t n) {
        std::uint64_t product = std::uint64_t{next()} * n;
        if (static_cast<std::uint32_t>(product) < n) {
            const std::uint32_t rejected = (0u - n) % n; // 2^32 mod n
            while (static_cast<std::uint32_t>(product) < rejected)
                product = std::uint64_t{next()} * n;
        }
        return static_cast<std::uint32_t>(product >> 32);
    }

private:
    std::uint32_t next() {
        if (halfLeft_) {
            halfLeft_ = false;
            return static_cast<std::uint32_t>(word_ >> 32);
        }
        word_ = engine_();
        halfLeft_ = true;
        return static_cast<std::uint32_t>(word_);
    }

    std::mt19937_64& engine_;
    std::uint64_t word_ = 0;
    bool halfLeft_ = false;
};

// One group's cases as the draws see them. A replicate counts the cases it draws by rank (one
// 32-bit count a case: a short array that stays in the cache however many thresholds the other
// group adds), then adds up the ranks of each of the group's thresholds into its slot. No
// sorting, and one look-up at random a draw.
class GroupSampler {
public:
    explicit GroupSampler(const std::vector<std::int64_t>& counts) {
        std::uint32_t rank = 0;
        for (std::size_t k = 0; k < counts.size(); ++k) {
            if (counts[k] == 0) continue;
            firstRank_.push_back(rank);
            slot_.push_back(static_cast<std::uint32_t>(k));
            rank += static_cast<std::uint32_t>(counts[k]);
        }
        firstRank_.push_back(rank);
    }

    std::uint32_t cases() const { return firstRank_.back(); }

    // As many cases as the group holds, with replacement, into `counts`, whose slots outside the
    // group's thresholds must be 0 and stay so; `byRank` is scratch of cases() entries.
    void draw(Draws& draws, std::vector<std::uint32_t>& byRank,
              std::vector<std::int64_t>& counts) const {
        std::fill(byRank.begin(), byRank.end(), 0u);
        const std::uint32_t n = cases();
        for (std::uint32_t i = 0; i < n; ++i)
            ++byRank[draws.below(n)];
        for (std::size_t j = 0; j < slot_.size(); ++j) {
            std::int64_t sum = 0;
            for (std::uint32_t r = firstRank_[j]; r < firstRank_[j + 1]; ++r)
                sum += byRank[r];
            counts[slot_[j]] = sum;
        }
    }

private:
    std::vector<std::uint32_t> firstRank_; // of each of the group's thresholds, then the total
    std::vector<std::uint32_t> slot_;      // and its slot among all the thresholds
};

// The scratch of one thread: a replicate's counts by threshold, and by each group's ranks.
struct Buffers {
    std::vector<std::int64_t> normal, abnormal;
    std::vector<std::uint32_t> normalByRank, abnormalByRank;
};

class Sampler {
public:
    explicit Sampler(const ThresholdCounts& counts)
        : slots_(counts.thresholds.size()), normal_(counts.normal), abnormal_(counts.abnormal) {}

    Buffers buffers() const {
        return {std::vector<std::int64_t>(slots_), std::vector<std::int64_t>(slots_),
                std::vector<std::uint32_t>(normal_.cases()),
                std::vector<std::uint32_t>(abnormal_.cases())};
    }

    // The counts of one replicate into the buffers: the normal cases drawn first, then the
    // abnormal, from the replicate's own stream.
    void draw(std::uint64_t seed, int replicate, Buffers& into) const {
        std::mt19937_64 engine = replicateEngine(seed, static_cast<std::uint64_t>(replicate));
        Draws draws(engine);
        normal_.draw(draws, into.normalByRank, into.normal);
        abnormal_.draw(draws, into.abnormalByRank, into.abnormal);
    }

private:
    std::size_t slots_;
    GroupSampler normal_, abnormal_;
};

// The largest Youden J, compared on whole counts as the analyses do, the most lenient threshold
// on a tie; none unless one does better than chance.
std::optional<std::size_t> bestYouden(const std::vector<std::int64_t>& normal,
                                      const std::vector<std::int64_t>& abnormal, std::int64_t nN,
                                      std::int64_t nA, bool emptyThresholdsStand) {
    std::optional<std::size_t> best;
    std::int64_t normalBelow = 0, abnormalBelow = 0, bestKey = nN * nA; // J = 0
    const std::size_t n = normal.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::int64_t key = (nA - abnormalBelow) * nN + normalBelow * nA;
        if (key > bestKey) {
            bestKey = key;
            best = k;
        }
        normalBelow += normal[k];
        abnormalBelow += abnormal[k];
    }
    // An empty threshold calls the same cases positive as the next one that holds a case,
    // which is then the first with the largest J among thresholds that hold one. (The largest
    // J is above 0, so one does: past the last, no case is positive and J is 0.)
    if (best && !emptyThresholdsStand)
        while (normal[*best] + abnormal[*best] == 0)
            ++*best;
    return best;
}

struct Values {
    double area = 0.0;
    double sensitivity = 0.0;
    double specificity = 0.0;
    double partialArea = 0.0;
    std::optional<std::size_t> best;
    std::vector<double> band; // the sensitivity at each of the band's false-positive rates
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
    for (const double fpr : options.bandFalsePositiveRates)
        v.band.push_back(readSensitivity(counts, 1.0 - fpr));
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
    ThresholdCounts counts{{}, report.table.normal, report.table.abnormal, true};
    for (std::size_t k = 0; k < report.table.normal.size(); ++k)
        counts.thresholds.push_back(static_cast<double>(k + 1));
    return counts;
}

ThresholdCounts bootstrapReplicate(const ThresholdCounts& counts, std::uint64_t seed,
                                   int replicate) {
    const Sampler sampler(counts);
    Buffers buffers = sampler.buffers();
    sampler.draw(seed, replicate, buffers);
    ThresholdCounts drawn = counts;
    drawn.normal = std::move(buffers.normal);
    drawn.abnormal = std::move(buffers.abnormal);
    return drawn;
}

std::optional<BootstrapResult> bootstrap(const ThresholdCounts& counts,
                                         const BootstrapOptions& options) {
    // Cases and thresholds are numbered in 32 bits.
    constexpr auto kMost = std::numeric_limits<std::uint32_t>::max();
    const std::size_t slots = counts.thresholds.size();
    const std::int64_t nN = total(counts.normal), nA = total(counts.abnormal);
    if (counts.normal.size() != slots || counts.abnormal.size() != slots || nN <= 0 || nA <= 0 ||
        slots > kMost || nN > kMost || nA > kMost || options.replicates < 1 ||
        !isRate(options.specificity) || !isRate(options.sensitivity) ||
        !std::all_of(options.bandFalsePositiveRates.begin(), options.bandFalsePositiveRates.end(),
                     isRate) ||
        (options.partialArea &&
         !(options.partialArea->low >= 0.0 && options.partialArea->low < 1.0)))
        return std::nullopt;

    const int replicates = options.replicates;
    const Sampler sampler(counts);
    std::vector<Values> drawn(static_cast<std::size_t>(replicates));

    // Replicates are handed out one at a time, each written to its own place: the results are
    // the same whichever thread draws which. Every buffer is made here, before any thread runs.
    const unsigned threads = threadCount(options);
    std::vector<Buffers> buffers(threads, sampler.buffers());
    std::atomic<int> next{0}, done{0};
    double reported = 0.0;
    const auto cancelled = [&] { return options.cancel && options.cancel->load(); };
    const auto work = [&](Buffers& own, bool reports) {
        while (!cancelled()) {
            const int r = next.fetch_add(1);
            if (r >= replicates) return;
            sampler.draw(options.seed, r, own);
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
        // Joined however the block is left (std::jthread is missing from some libraries).
        std::vector<std::thread> helpers;
        struct JoinAll {
            std::vector<std::thread>& threads;
            ~JoinAll() {
                for (std::thread& t : threads)
                    t.join();
            }
        } joinAll{helpers};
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
    if (!options.bandFalsePositiveRates.empty()) {
        result.band.method = "pointwise " + result.method;
        for (std::size_t k = 0; k < options.bandFalsePositiveRates.size(); ++k) {
            std::vector<double> values;
            values.reserve(drawn.size());
            for (const Values& v : drawn)
                values.push_back(v.band[k]);
            const Interval ci = percentiles(std::move(values));
            result.band.fpr.push_back(options.bandFalsePositiveRates[k]);
            result.band.low.push_back(ci.low);
            result.band.high.push_back(ci.high);
        }
    }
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
