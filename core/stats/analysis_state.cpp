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

} // namespace dalvira::core
