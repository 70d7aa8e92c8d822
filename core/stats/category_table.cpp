/*
 * Reshapes category tables: merges neighbouring categories down to a requested number, and finds a
 * table's area by loading its counts into a fresh AnalysisState (roc rows 1 and 2, from cut score
 * 1) and running computeRocCurve, as Calculate does.
 */
#include "core/stats/category_table.h"

#include "core/stats/analysis_state.h"
#include "core/stats/roc_statistics.h"

namespace dalvira::core {

CategoryCounts mergeCategories(CategoryCounts counts, std::size_t categories) {
    while (counts.normal.size() > categories && counts.normal.size() > 1) {
        std::size_t best = 0;
        std::int64_t fewest = -1;
        // Each pass merges the neighbouring pair with the fewest cases, and the strict < keeps the
        // lower pair on a tie. Category totals 4, 2, 3, 6 give pair sums 6, 5, 9, so categories 1
        // and 2 merge, leaving 4, 5, 6.
        for (std::size_t k = 0; k + 1 < counts.normal.size(); ++k) {
            const std::int64_t cases = counts.normal[k] + counts.abnormal[k] +
                                       counts.normal[k + 1] + counts.abnormal[k + 1];
            if (fewest < 0 || cases < fewest) {
                fewest = cases;
                best = k;
            }
        }
        counts.normal[best] += counts.normal[best + 1];
        counts.abnormal[best] += counts.abnormal[best + 1];
        counts.normal.erase(counts.normal.begin() + static_cast<std::ptrdiff_t>(best) + 1);
        counts.abnormal.erase(counts.abnormal.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
    return counts;
}

double trapezoidalArea(const CategoryCounts& counts) {
    AnalysisState state;
    std::int64_t nN = 0, nA = 0;
    for (std::size_t k = 0; k < counts.normal.size() && k < AnalysisState::kCutScores; ++k) {
        state.roc[1][k + 1] = counts.normal[k];
        state.roc[2][k + 1] = counts.abnormal[k];
        nN += counts.normal[k];
        nA += counts.abnormal[k];
    }
    if (nN <= 0 || nA <= 0) return 0.0;
    computeRocCurve(state, nN, nA);
    return state.area;
}

} // namespace dalvira::core
