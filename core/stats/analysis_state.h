#pragma once

#include "core/input/category_table.h"
#include "core/input/limits.h"

#include <array>
#include <cstdint>
#include <string>

namespace dalvira::core {

// The one body of data the windows share. Arrays keep their design shapes and index 0 is never
// used, so cut scores and ROC points read from 1 as they do on screen.
struct AnalysisState {
    static constexpr int kCutScores = kMostCategories;
    static constexpr int kPoints = 11;

    // roc[1][n] normal count, roc[2][n] nonnormal count, roc[3][n] their sum, n = 1..10.
    std::array<std::array<std::int64_t, kCutScores + 1>, 4> roc{};
    std::int64_t nc = 0;
    std::array<double, kPoints + 1> fpr{};
    std::array<double, kPoints + 1> tpr{};
    std::array<double, kPoints + 1> auc{};
    double area = 0.0;
    double se = 0.0;
    // The main window's title as it stands, kept in step with the field: the name the other
    // windows give the analysis. The user's own text, so resetAnalysis leaves it.
    std::string title;
    // "yes" while an open graph has been neither printed nor saved; empty until first set.
    std::string dirty;
};

// Puts the state back to "no analysis": every number zero and dirty "no".
void resetAnalysis(AnalysisState& state);

// Writes the counts of `table`'s first ten categories into roc rows 1 to 3; the rest of roc is
// left as it is.
void putCounts(AnalysisState& state, const CategoryTable& table);
// The table of the cut scores in use (1 to nc), untitled.
CategoryTable tableOf(const AnalysisState& state);

} // namespace dalvira::core
