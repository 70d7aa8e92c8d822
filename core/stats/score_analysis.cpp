#include "core/stats/score_analysis.h"

#include "core/stats/roc_statistics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

namespace dalvira::core {
namespace {

// Calls visit(score, normal cases at it, abnormal cases at it) for each distinct score of two
// sorted vectors, in ascending order: a merge that needs no combined copy.
template <typename Visit>
void forEachDistinct(const std::vector<double>& normal, const std::vector<double>& abnormal,
                     Visit visit) {
    std::size_t i = 0, j = 0;
    while (i < normal.size() || j < abnormal.size()) {
        const double score = j == abnormal.size() ? normal[i]
                             : i == normal.size() ? abnormal[j]
                                                  : std::min(normal[i], abnormal[j]);
        const std::size_t i0 = i, j0 = j;
        while (i < normal.size() && normal[i] == score)
            ++i;
        while (j < abnormal.size() && abnormal[j] == score)
            ++j;
        visit(score, static_cast<std::int64_t>(i - i0), static_cast<std::int64_t>(j - j0));
    }
}

// The largest Youden J (compared on the counts, so equal J from different fractions tie; none
// unless above 0) and the thresholds at which sensitivity and specificity reach the fixed levels.
// Along the thresholds sensitivity only falls and specificity only rises.
void findThresholds(ScoreAnalysis& a) {
    // The most lenient threshold calls every case positive, J = 0: a best threshold must do
    // better than that.
    std::int64_t normalBelow = 0, abnormalBelow = 0, bestKey = a.nNormal * a.nAbnormal;
    for (std::size_t k = 0; k < a.thresholds.size(); ++k) {
        const std::int64_t truePositive = a.nAbnormal - abnormalBelow;
        const std::int64_t key = truePositive * a.nNormal + normalBelow * a.nAbnormal;
        if (key > bestKey) {
            bestKey = key;
            a.bestYouden = k;
        }
        for (std::size_t l = 0; l < kRateLevels.size(); ++l) {
            const RateLevel level = kRateLevels[l];
            if (truePositive * level.denominator >= level.numerator * a.nAbnormal)
                a.atSensitivity[l] = k;
            if (!a.atSpecificity[l] &&
                normalBelow * level.denominator >= level.numerator * a.nNormal)
                a.atSpecificity[l] = k;
        }
        normalBelow += a.normal[k];
        abnormalBelow += a.abnormal[k];
    }
}

// The table report's warnings, where they apply to raw scores.
std::vector<std::string> scoreWarnings(const ScoreAnalysis& a) {
    std::vector<std::string> warnings;
    if (auto few = fewCasesWarning(a.nNormal, a.nAbnormal)) warnings.push_back(std::move(*few));
    if (a.area < 0.5)
        warnings.push_back(std::string("The area is below .5: the ") +
                           (a.higherIsAbnormal ? "higher" : "lower") +
                           " scores belong more often to the normal cases, so the direction of "
                           "the scores may be reversed.");
    std::vector<std::string> clipped;
    if (waldClipped(a.area, a.seHanleyMcNeil)) clipped.push_back("the area (Hanley-McNeil SE)");
    if (a.seDeLong && waldClipped(a.area, *a.seDeLong)) clipped.push_back("the area (DeLong SE)");
    if (!clipped.empty())
        warnings.push_back("The Wald 95% interval for " + joinedWords(clipped) +
                           " runs past 0 or 1 and is cut there; the logit interval for the "
                           "area stays inside.");
    if (!a.bestYouden)
        warnings.push_back("No threshold does better than chance (Youden's J is 0 or less at "
                           "every threshold), so there is no best threshold.");
    return warnings;
}

void releaseMemory(std::vector<double>& scores) {
    std::vector<double>().swap(scores);
}

} // namespace

namespace {

// Room for sorting, kept from one sort to the next: its pages are faulted in once, not for each
// group's sort, and nothing is cleared that the sort overwrites.
class SortScratch {
public:
    std::uint64_t* atLeast(std::size_t size) {
        if (size > size_) {
            data_.reset();
            data_ = std::make_unique_for_overwrite<std::uint64_t[]>(size);
            size_ = size;
        }
        return data_.get();
    }

private:
    std::unique_ptr<std::uint64_t[]> data_;
    std::size_t size_ = 0;
};

// Sorts finite doubles by their bits, eleven at a time: for millions of scores several times
// faster than comparison sorting. The keys alternate between the scores' own storage (written
// and read as bits, never as numbers) and the scratch.
void sortAscending(std::vector<double>& values, SortScratch& scratch) {
    constexpr std::size_t kSmall = 1 << 12;
    const std::size_t n = values.size();
    if (n < kSmall) {
        std::sort(values.begin(), values.end());
        return;
    }
    double* const own = values.data();
    const auto bitsAt = [](const double* at) {
        std::uint64_t bits;
        std::memcpy(&bits, at, sizeof bits);
        return bits;
    };
    const auto putBits = [](double* at, std::uint64_t bits) {
        std::memcpy(at, &bits, sizeof bits);
    };
    // Order-preserving keys: negative numbers have every bit flipped, the rest their sign bit.
    constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t bits = bitsAt(own + i);
        putBits(own + i, bits >> 63 ? ~bits : bits | kSign);
    }
    std::uint64_t* const spare = scratch.atLeast(n);
    bool inSpare = false; // where the keys are now
    constexpr int kBits = 11;
    constexpr int kDigits = (64 + kBits - 1) / kBits;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    // Every digit's counts in one pass over the keys, the first read of them.
    std::vector<std::size_t> counts(kDigits * kBuckets);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t k = bitsAt(own + i);
        for (int d = 0; d < kDigits; ++d)
            ++counts[static_cast<std::size_t>(d) * kBuckets +
                     ((k >> (d * kBits)) & (kBuckets - 1))];
    }
    const std::uint64_t firstKey = bitsAt(own);
    for (int d = 0; d < kDigits; ++d) {
        const int shift = d * kBits;
        const auto bucket = [&](std::uint64_t k) { return (k >> shift) & (kBuckets - 1); };
        std::size_t* const start = counts.data() + static_cast<std::size_t>(d) * kBuckets;
        if (start[bucket(firstKey)] == n) continue; // one bucket: the order stands
        for (std::size_t b = 0, sum = 0; b < kBuckets; ++b)
            sum += std::exchange(start[b], sum);
        if (inSpare) {
            for (std::size_t i = 0; i < n; ++i)
                putBits(own + start[bucket(spare[i])]++, spare[i]);
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t k = bitsAt(own + i);
                spare[start[bucket(k)]++] = k;
            }
        }
        inSpare = !inSpare;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t k = inSpare ? spare[i] : bitsAt(own + i);
        values[i] = std::bit_cast<double>(k >> 63 ? k & ~kSign : ~k);
    }
}

// Sorts both groups: side by side on two cores when both are large enough for a thread to pay,
// each in a scratch of its own; else one after the other in one scratch. Past some sixteen
// million cases in a group the second scratch would raise the peak memory (a tenth of a billion
// cases: 1.6 GB rather than 1.3), so they are sorted one after the other there too. The scratch
// is given back before the table of distinct scores is made.
void sortBoth(std::vector<double>& normal, std::vector<double>& abnormal) {
    constexpr std::size_t kWorthAThread = std::size_t{1} << 16;
    constexpr std::size_t kMostSideBySide = std::size_t{1} << 24;
    const auto oneAfterTheOther = [&] {
        SortScratch scratch;
        scratch.atLeast(std::max(normal.size(), abnormal.size()));
        sortAscending(normal, scratch);
        sortAscending(abnormal, scratch);
    };
    if (std::min(normal.size(), abnormal.size()) < kWorthAThread ||
        std::max(normal.size(), abnormal.size()) > kMostSideBySide ||
        std::thread::hardware_concurrency() < 2) {
        oneAfterTheOther();
        return;
    }
    SortScratch mine, theirs;
    std::exception_ptr failed;
    std::thread helper;
    try {
        helper = std::thread([&] {
            try {
                sortAscending(abnormal, theirs);
            } catch (...) {
                failed = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        oneAfterTheOther(); // no thread to be had: sorted here
        return;
    }
    try {
        sortAscending(normal, mine);
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (failed) std::rethrow_exception(failed);
}

} // namespace

std::optional<ScoreAnalysis> analyseScores(std::vector<double> normal, std::vector<double> abnormal,
                                           bool higherIsAbnormal) {
    if (normal.empty() || abnormal.empty()) return std::nullopt;
    // With lower scores the more abnormal, the negated scores rank the cases the same way as
    // higher-is-abnormal ones; the thresholds are turned back into the score's units below.
    const auto negate = [](std::vector<double>& v) {
        for (double& x : v)
            x = -x;
    };
    if (!higherIsAbnormal) {
        negate(normal);
        negate(abnormal);
    }
    sortBoth(normal, abnormal);

    ScoreAnalysis a;
    a.higherIsAbnormal = higherIsAbnormal;
    a.nNormal = static_cast<std::int64_t>(normal.size());
    a.nAbnormal = static_cast<std::int64_t>(abnormal.size());
    // Counted first so that the table is allocated once, at its size.
    std::size_t distinct = 0;
    forEachDistinct(normal, abnormal, [&](double, std::int64_t, std::int64_t) { ++distinct; });
    a.thresholds.reserve(distinct);
    a.normal.reserve(distinct);
    a.abnormal.reserve(distinct);
    forEachDistinct(normal, abnormal, [&](double score, std::int64_t n, std::int64_t m) {
        a.thresholds.push_back(higherIsAbnormal ? score : -score);
        a.normal.push_back(n);
        a.abnormal.push_back(m);
    });
    releaseMemory(normal);
    releaseMemory(abnormal);

    // The distinct scores are the categories of a table that loses nothing, so the area, the
    // rank test and the placement values (a case's mid-rank among all cases less its mid-rank
    // in its own group) come from the counts, in time and memory of the distinct scores.
    a.area = areaFromTwiceU(twiceMannWhitneyU(a.normal, a.abnormal), a.nNormal, a.nAbnormal);
    a.seHanleyMcNeil = hanleyMcNeilSe(a.area, a.nNormal, a.nAbnormal);
    a.ciHanleyMcNeil = wald95(a.area, a.seHanleyMcNeil);
    if (a.seHanleyMcNeil > 0) a.z = (a.area - 0.5) / a.seHanleyMcNeil;
    const double deLong = deLongSe(a.normal, a.abnormal);
    if (!std::isnan(deLong)) {
        a.seDeLong = deLong;
        a.ciDeLong = wald95(a.area, deLong);
        a.ciDeLongLogit = logit95(a.area, deLong);
    }
    a.mannWhitney = mannWhitneyTest(a.normal, a.abnormal);
    findThresholds(a);
    a.warnings = scoreWarnings(a);
    return a;
}

ThresholdRow ThresholdWalk::row(std::size_t index) {
    const ScoreAnalysis& a = analysis_;
    for (; next_ < index; ++next_) {
        normalBelow_ += a.normal[next_];
        abnormalBelow_ += a.abnormal[next_];
    }
    const std::int64_t truePositive = a.nAbnormal - abnormalBelow_;
    const std::int64_t trueNegative = normalBelow_;
    if (truePositive != lastTruePositive_) {
        lastTruePositive_ = truePositive;
        lastSensitivityCi_ = clopperPearson(truePositive, a.nAbnormal);
    }
    if (trueNegative != lastTrueNegative_) {
        lastTrueNegative_ = trueNegative;
        lastSpecificityCi_ = clopperPearson(trueNegative, a.nNormal);
    }
    return {accuracy(truePositive, a.nAbnormal, trueNegative, a.nNormal, lastSensitivityCi_,
                     lastSpecificityCi_),
            a.thresholds[index], truePositive, trueNegative};
}

ThresholdRow thresholdRow(const ScoreAnalysis& analysis, std::size_t index) {
    return ThresholdWalk(analysis).row(index);
}

std::vector<std::pair<double, double>> curvePoints(const ScoreAnalysis& analysis, double step) {
    std::vector<std::pair<double, double>> points{{0.0, 0.0}};
    const double nN = static_cast<double>(analysis.nNormal);
    const double nA = static_cast<double>(analysis.nAbnormal);
    std::int64_t falsePositive = 0, truePositive = 0;
    // From the strictest threshold, each one adds its cases to the positives.
    for (std::size_t i = analysis.thresholds.size(); i-- > 0;) {
        falsePositive += analysis.normal[i];
        truePositive += analysis.abnormal[i];
        const std::pair<double, double> point{static_cast<double>(falsePositive) / nN,
                                              static_cast<double>(truePositive) / nA};
        const auto& last = points.back();
        if (i == 0 || point.first - last.first >= step || point.second - last.second >= step)
            points.push_back(point);
    }
    return points;
}

} // namespace dalvira::core
