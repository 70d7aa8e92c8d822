/*
 * Shrinks a category table by merging neighbours, and finds the trapezoidal ROC area of a table.
 * mergeCategories repeatedly joins the adjacent pair with the fewest cases, keeping the counts and
 * any score ranges in step. trapezoidalArea loads the counts into a fresh AnalysisState and runs
 * the ROC computation on it.
 */
#include "core/stats/table_area.h"

#include "core/stats/analysis_state.h"

#include "core/stats/roc_statistics.h"
#include <algorithm>

namespace dalvira::core {

CategoryTable mergeCategories(CategoryTable table, std::size_t categories) {
    const auto eraseNext = [](auto& items, std::size_t k) {
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(k) + 1);
    };
    // The second test stops at one category even when 0 is asked for, since a lone category has no
    // neighbour to merge with.
    while (table.categories() > categories && table.categories() > 1) {
        std::size_t best = 0;
        std::int64_t fewest = -1;
        for (std::size_t k = 0; k + 1 < table.categories(); ++k) {
            const std::int64_t cases =
                table.normal[k] + table.abnormal[k] + table.normal[k + 1] + table.abnormal[k + 1];
            // The strict less-than keeps the first pair found on a tie, so the lower pair merges.
            // For example, cases 3,1,1,3 give pair sums 4,2,4, so k=1 is merged and the table
            // becomes 3,2,3.
            if (fewest < 0 || cases < fewest) {
                fewest = cases;
                best = k;
            }
        }
        table.normal[best] += table.normal[best + 1];
        table.abnormal[best] += table.abnormal[best + 1];
        eraseNext(table.normal, best);
        eraseNext(table.abnormal, best);
        if (table.hasRanges()) {
            table.from[best] = std::min(table.from[best], table.from[best + 1]);
            table.to[best] = std::max(table.to[best], table.to[best + 1]);
            eraseNext(table.from, best);
            eraseNext(table.to, best);
        }
    }
    return table;
}

std::optional<double> trapezoidalArea(const CategoryTable& table) {
    if (table.categories() == 0 ||
        table.categories() > static_cast<std::size_t>(AnalysisState::kCutScores))
        return std::nullopt;
    const std::int64_t nN = table.normalCases(), nA = table.abnormalCases();
    if (nN <= 0 || nA <= 0) return std::nullopt;
    AnalysisState state;
    putCounts(state, table);
    computeRocCurve(state, nN, nA);
    return state.area;
}

} // namespace dalvira::core
