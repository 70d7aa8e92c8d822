#pragma once

#include "core/stats/analysis_state.h"

#include <array>
#include <optional>
#include <string>

namespace dalvira::core {

// The texts of the twenty count fields; index 0 is unused so that [n] is cut score n.
struct CountTexts {
    std::array<std::string, AnalysisState::kCutScores + 1> normal;
    std::array<std::string, AnalysisState::kCutScores + 1> abnormal;
};

struct CalcMessage {
    enum class Kind { Stop, Warning };
    Kind kind;
    std::string text;
};

struct TotalTexts {
    std::string row1;                                           // normal total
    std::string row2;                                           // abnormal total
    std::string total;                                          // grand total
    std::array<std::string, AnalysisState::kCutScores + 1> col; // per cut score, all ten set
    int shownColumns = 0; // Col1..Col<shownColumns> are shown, the rest stay hidden
};

struct ResultTexts {
    std::string auc;
    std::string se;
    std::string z;
    std::string p;
};

// What the main window must do after a Calculate, in this order: hide every total (always);
// show `message` if there is one; if `stopped`, end there; otherwise show `totals`, then
// enable and fill the results.
struct CalcOutcome {
    std::optional<CalcMessage> message;
    bool stopped = true;
    TotalTexts totals;
    ResultTexts results;
    double z = 0.0; // |z|
    double p = 0.0; // as computed; the text shows values below .0001 as "<.0001"
};

// Message texts the window shows; kept here so tests and windows agree on them.
namespace messages {
inline constexpr const char* kHalfFilledPrefix =
    "There must be data for both Normal and Nonnormal cases at Cut Score ";
inline constexpr const char* kNoData = "No data. Enter data for cutscores.";
inline constexpr const char* kInsufficient =
    "Insufficient data. Enter data for 3 or more cutscores.";
// Calculate warns when this many cut scores or fewer are in use; the reports repeat it.
inline constexpr int kMostCutScoresWarned = 4;
inline constexpr const char* kFewCutpointsSuffix =
    " cutpoints may not reliably define a curve. Use 5 or more if possible.";
inline constexpr const char* kNoNormalCases =
    "There are no Normal cases. Enter at least one Normal case to draw a curve.";
inline constexpr const char* kNoNonnormalCases =
    "There are no Nonnormal cases. Enter at least one Nonnormal case to draw a curve.";
} // namespace messages

// The whole Calculate operation: resets `state`, reads and validates the table, and when the
// table holds an analysis completes `state` and returns the texts to show.
CalcOutcome calculate(AnalysisState& state, const CountTexts& fields);
// The same for a table at hand, as if its first ten categories had been typed: it stops
// wherever the main window would stop on it.
CalcOutcome calculate(AnalysisState& state, const CategoryTable& table);

// The texts of the result fields for the analysis in `state` (area and SE already computed):
// whatever shows these numbers shows them in the same form.
ResultTexts resultTexts(const AnalysisState& state);
// The same from numbers already at hand.
ResultTexts resultTexts(double area, double se, double z, double p);

} // namespace dalvira::core
