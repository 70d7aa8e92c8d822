#include "core/stats/score_grouping.h"

#include "core/stats/analysis_state.h"
#include "core/stats/roc_statistics.h"
#include "core/text/number_text.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <map>

namespace dalvira::core {
namespace {

struct ScoreCount {
    double score;
    std::int64_t normal = 0;
    std::int64_t abnormal = 0;
    std::int64_t total() const { return normal + abnormal; }
};

// The distinct scores with their cases, most normal first.
std::vector<ScoreCount> tally(const std::vector<double>& normal,
                              const std::vector<double>& abnormal, bool higherIsAbnormal) {
    std::map<double, ScoreCount> byScore;
    for (double s : normal) {
        auto& entry = byScore.try_emplace(s, ScoreCount{s}).first->second;
        ++entry.normal;
    }
    for (double s : abnormal) {
        auto& entry = byScore.try_emplace(s, ScoreCount{s}).first->second;
        ++entry.abnormal;
    }
    std::vector<ScoreCount> counts;
    counts.reserve(byScore.size());
    for (const auto& [score, count] : byScore)
        counts.push_back(count);
    if (!higherIsAbnormal) std::reverse(counts.begin(), counts.end());
    return counts;
}

// Cut points (indices into `counts`, each the first score of a category after the first)
// that split `counts` into `groups` non-empty runs with the least sum of squared run sizes.
// The cost of a run is convex in its ends, so each layer's best split points never move left
// as the end moves right, and divide and conquer finds them in O(groups * n log n).
std::vector<std::size_t> bestCuts(const std::vector<ScoreCount>& counts, int groups) {
    const std::size_t n = counts.size();
    std::vector<std::int64_t> prefix(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i)
        prefix[i + 1] = prefix[i] + counts[i].total();
    const auto cost = [&](std::size_t from, std::size_t to) {
        const std::int64_t size = prefix[to] - prefix[from];
        return size * size;
    };
    constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
    // last[j] / best[j]: least cost of the first j scores in k-1 / k runs; from[k][j]: where
    // the k-th run of the best split of the first j scores starts.
    std::vector<std::int64_t> last(n + 1, kNone), best(n + 1, kNone);
    std::vector<std::vector<std::size_t>> from(groups + 1, std::vector<std::size_t>(n + 1, 0));
    last[0] = 0;
    for (int k = 1; k <= groups; ++k) {
        std::fill(best.begin(), best.end(), kNone);
        // Solve ends lo..hi knowing their split points lie in optLo..optHi.
        auto solve = [&](auto& self, std::size_t lo, std::size_t hi, std::size_t optLo,
                         std::size_t optHi) -> void {
            if (lo > hi) return;
            const std::size_t mid = lo + (hi - lo) / 2;
            std::size_t bestSplit = optLo;
            std::int64_t bestCost = kNone;
            for (std::size_t i = optLo; i <= std::min(optHi, mid - 1); ++i) {
                if (last[i] == kNone) continue;
                const std::int64_t c = last[i] + cost(i, mid);
                if (c < bestCost) {
                    bestCost = c;
                    bestSplit = i;
                }
            }
            best[mid] = bestCost;
            from[k][mid] = bestSplit;
            if (mid > lo) self(self, lo, mid - 1, optLo, bestSplit);
            self(self, mid + 1, hi, bestSplit, optHi);
        };
        solve(solve, static_cast<std::size_t>(k), n, static_cast<std::size_t>(k - 1), n - 1);
        std::swap(last, best);
    }
    std::vector<std::size_t> cuts(groups - 1);
    std::size_t end = n;
    for (int k = groups; k > 1; --k) {
        end = from[k][end];
        cuts[k - 2] = end;
    }
    return cuts;
}

// Appends the scores counts[from] to counts[to - 1] as the table's next category.
void addCategory(CategoryTable& table, const std::vector<ScoreCount>& counts, std::size_t from,
                 std::size_t to) {
    std::int64_t normal = 0, abnormal = 0;
    for (std::size_t i = from; i < to; ++i) {
        normal += counts[i].normal;
        abnormal += counts[i].abnormal;
    }
    table.normal.push_back(normal);
    table.abnormal.push_back(abnormal);
    table.from.push_back(std::min(counts[from].score, counts[to - 1].score));
    table.to.push_back(std::max(counts[from].score, counts[to - 1].score));
}

} // namespace

int distinctScores(const std::vector<double>& normal, const std::vector<double>& abnormal) {
    std::vector<double> all(normal);
    all.insert(all.end(), abnormal.begin(), abnormal.end());
    std::sort(all.begin(), all.end());
    return static_cast<int>(std::unique(all.begin(), all.end()) - all.begin());
}

CategoryTable groupScores(const std::vector<double>& normal, const std::vector<double>& abnormal,
                          int groups, bool higherIsAbnormal) {
    const std::vector<ScoreCount> counts = tally(normal, abnormal, higherIsAbnormal);
    CategoryTable table;
    if (counts.size() <= static_cast<std::size_t>(kMostCategories)) {
        for (std::size_t i = 0; i < counts.size(); ++i)
            addCategory(table, counts, i, i + 1);
        return table;
    }
    groups = std::clamp(groups, kFewestGroups, kMostCategories);
    std::size_t start = 0;
    for (std::size_t cut : bestCuts(counts, groups)) {
        addCategory(table, counts, start, cut);
        start = cut;
    }
    addCategory(table, counts, start, counts.size());
    return table;
}

int defaultGroupCount(const std::vector<double>& normal, const std::vector<double>& abnormal) {
    // Every category spans at least one distinct score, and so holds cases, whenever there
    // are at least as many distinct scores as categories.
    return std::min(distinctScores(normal, abnormal), kMostCategories);
}

std::optional<double> mannWhitneyArea(const std::vector<double>& normal,
                                      const std::vector<double>& abnormal, bool higherIsAbnormal) {
    if (normal.empty() || abnormal.empty()) return std::nullopt;
    std::vector<double> sorted(normal);
    std::sort(sorted.begin(), sorted.end());
    double wins = 0; // counted in halves, so whole numbers stay exact in a double
    for (double a : abnormal) {
        const auto below = std::lower_bound(sorted.begin(), sorted.end(), a) - sorted.begin();
        const auto notAbove = std::upper_bound(sorted.begin(), sorted.end(), a) - sorted.begin();
        const auto tied = notAbove - below;
        const auto beaten =
            higherIsAbnormal ? below : static_cast<std::ptrdiff_t>(sorted.size()) - notAbove;
        wins += 2.0 * static_cast<double>(beaten) + static_cast<double>(tied);
    }
    return wins / 2.0 / (static_cast<double>(normal.size()) * static_cast<double>(abnormal.size()));
}

std::vector<int> overfullCategories(const CategoryTable& table) {
    std::vector<int> overfull;
    for (std::size_t i = 0; i < table.categories(); ++i)
        if (table.normal[i] > kMostCasesPerField || table.abnormal[i] > kMostCasesPerField)
            overfull.push_back(static_cast<int>(i) + 1);
    return overfull;
}

bool mayFitTable(const std::vector<double>& normal, const std::vector<double>& abnormal) {
    return static_cast<std::int64_t>(std::max(normal.size(), abnormal.size())) <=
           kMostCasesOfAGroup;
}

ScoreTable scoreTable(const std::vector<double>& normal, const std::vector<double>& abnormal,
                      bool higherIsAbnormal, int groups, const std::string& title) {
    ScoreTable out;
    if (groups == 0 && !mayFitTable(normal, abnormal)) {
        out.tooMany = true;
        out.note = "no grouped table: more cases of a group than ten fields of " +
                   integerText(kMostCasesPerField) + " hold";
        return out;
    }
    if (groups == 0) groups = defaultGroupCount(normal, abnormal);
    if (groups != 0) out.grouped = groupScores(normal, abnormal, groups, higherIsAbnormal);
    out.grouped.title = title;
    out.overfull = overfullCategories(out.grouped);
    if (!out.overfull.empty())
        out.note = "no grouped table: category " + integerText(out.overfull.front()) +
                   " would hold more than " + integerText(kMostCasesPerField) +
                   " cases of one group";
    return out;
}

std::string groupedTableTitle(const std::string& path) {
    if (path == "-") return {};
    std::string title = path.substr(path.find_last_of('/') + 1);
    if (const std::size_t dot = title.rfind('.'); dot != std::string::npos && dot > 0)
        title.erase(dot);
    return title;
}

} // namespace dalvira::core
