/*
 * Moves category counts in and out of the shared state: putCounts writes a table into the 1-based
 * roc rows, tableOf reads rows 1 and 2 back for cut scores 1 to nc, and resetAnalysis zeroes
 * everything.
 */
#include "core/stats/analysis_state.h"

namespace dalvira::core {

void resetAnalysis(AnalysisState& state) {
    state.dirty = "no";
    state.area = 0.0;
    state.nc = 0;
    state.se = 0.0;
    for (int i = 1; i <= AnalysisState::kPoints; ++i) {
        state.auc[i] = 0.0;
        state.fpr[i] = 0.0;
        state.tpr[i] = 0.0;
    }
    for (int row = 1; row <= 3; ++row)
        for (int n = 1; n <= AnalysisState::kCutScores; ++n)
            state.roc[row][n] = 0;
}

void putCounts(AnalysisState& state, const CategoryTable& table) {
    // Categories beyond kCutScores are dropped rather than written past roc's end.
    for (std::size_t k = 0; k < table.categories() && k < AnalysisState::kCutScores; ++k) {
        state.roc[1][k + 1] = table.normal[k];
        state.roc[2][k + 1] = table.abnormal[k];
        state.roc[3][k + 1] = table.normal[k] + table.abnormal[k];
    }
}

CategoryTable tableOf(const AnalysisState& state) {
    CategoryTable table;
    // nc is not set by putCounts, so the caller must set it.
    for (int n = 1; n <= state.nc; ++n) {
        table.normal.push_back(state.roc[1][n]);
        table.abnormal.push_back(state.roc[2][n]);
    }
    return table;
}

} // namespace dalvira::core
