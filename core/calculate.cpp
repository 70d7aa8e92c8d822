#include "calculate.h"

#include "number_text.h"
#include "roc_statistics.h"

#include <cmath>

namespace dalvira::core {
namespace {

constexpr int kCuts = AnalysisState::kCutScores;

CalcOutcome stopWith(std::string text) {
    CalcOutcome outcome;
    outcome.message = CalcMessage{CalcMessage::Kind::Stop, std::move(text)};
    outcome.stopped = true;
    return outcome;
}

// Reads the fields cut score by cut score; the first half-filled pair ends the reading with
// the counts of the earlier cut scores already stored.
std::optional<int> readTable(AnalysisState& state, const CountTexts& fields) {
    for (int n = 1; n <= kCuts; ++n) {
        const bool normalEmpty = fields.normal[n].empty();
        const bool abnormalEmpty = fields.abnormal[n].empty();
        if (normalEmpty != abnormalEmpty) return n;
        state.roc[1][n] = countFromText(fields.normal[n]);
        state.roc[2][n] = countFromText(fields.abnormal[n]);
    }
    return std::nullopt;
}

struct Totals {
    std::int64_t normal = 0;
    std::int64_t abnormal = 0;
    int cutScoresInUse = 0; // the highest occupied category, not a count of them
};

Totals sumTable(AnalysisState& state) {
    Totals totals;
    for (int n = 1; n <= kCuts; ++n) {
        totals.normal += state.roc[1][n];
        totals.abnormal += state.roc[2][n];
        state.roc[3][n] = state.roc[1][n] + state.roc[2][n];
        if (state.roc[3][n] > 0) totals.cutScoresInUse = n;
    }
    return totals;
}

TotalTexts totalTexts(const AnalysisState& state, const Totals& totals) {
    TotalTexts texts;
    texts.row1 = integerText(totals.normal);
    texts.row2 = integerText(totals.abnormal);
    texts.total = integerText(totals.normal + totals.abnormal);
    for (int n = 1; n <= kCuts; ++n)
        texts.col[n] = integerText(state.roc[3][n]);
    texts.shownColumns = totals.cutScoresInUse;
    return texts;
}

} // namespace

CalcOutcome calculate(AnalysisState& state, const CountTexts& fields) {
    resetAnalysis(state);

    if (const auto halfFilled = readTable(state, fields))
        return stopWith(messages::kHalfFilledPrefix + integerText(*halfFilled));

    const Totals totals = sumTable(state);
    const int c = totals.cutScoresInUse;
    if (c == 0) return stopWith(messages::kNoData);
    if (c == 1) return stopWith(messages::kInsufficient);
    // A row of zeros leaves its rates as 0 / 0; no curve exists, so stop before computing.
    if (totals.normal == 0) return stopWith(messages::kNoNormalCases);
    if (totals.abnormal == 0) return stopWith(messages::kNoNonnormalCases);

    CalcOutcome outcome;
    outcome.stopped = false;
    if (c <= 4)
        outcome.message =
            CalcMessage{CalcMessage::Kind::Warning, integerText(c) + messages::kFewCutpointsSuffix};
    outcome.totals = totalTexts(state, totals);

    computeRocCurve(state, totals.normal, totals.abnormal);
    outcome.z = std::fabs((state.area - 0.5) / state.se);
    outcome.p = twoTailedP(outcome.z);

    outcome.results = {formatPicture(state.area, ".####"), formatPicture(state.se, ".####"),
                       formatPicture(outcome.z, "#0.###"), pValueText(outcome.p)};
    state.nc = c;
    return outcome;
}

} // namespace dalvira::core
