#include "calculate.h"

#include "number_text.h"
#include "roc_statistics.h"

#include <charconv>
#include <cmath>

namespace dalvira::core {
namespace {

constexpr int kCuts = AnalysisState::kCutScores;

constexpr Picture kAreaPicture = parsePicture(".####");
constexpr Picture kZPicture = parsePicture("#0.###");

void stopWith(CalcOutcome& outcome, std::string text) {
    outcome.message = CalcMessage{CalcMessage::Kind::Stop, std::move(text)};
    outcome.stopped = true;
}

void setCountText(std::string& text, std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.assign(digits, end); // copied once, straight into the field's text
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

void setTotalTexts(TotalTexts& texts, const AnalysisState& state, const Totals& totals) {
    setCountText(texts.row1, totals.normal);
    setCountText(texts.row2, totals.abnormal);
    setCountText(texts.total, totals.normal + totals.abnormal);
    for (int n = 1; n <= kCuts; ++n)
        setCountText(texts.col[n], state.roc[3][n]);
    texts.shownColumns = totals.cutScoresInUse;
}

} // namespace

CalcOutcome calculate(AnalysisState& state, const CountTexts& fields) {
    // One outcome for every way out, so it is built in place in the caller's.
    CalcOutcome outcome;
    resetAnalysis(state);

    if (const auto halfFilled = readTable(state, fields)) {
        stopWith(outcome, messages::kHalfFilledPrefix + integerText(*halfFilled));
        return outcome;
    }

    const Totals totals = sumTable(state);
    const int c = totals.cutScoresInUse;
    // A row of zeros leaves its rates as 0 / 0; no curve exists, so stop before computing.
    const char* stop = c == 0                 ? messages::kNoData
                       : c == 1               ? messages::kInsufficient
                       : totals.normal == 0   ? messages::kNoNormalCases
                       : totals.abnormal == 0 ? messages::kNoNonnormalCases
                                              : nullptr;
    if (stop) {
        stopWith(outcome, stop);
        return outcome;
    }

    outcome.stopped = false;
    if (c <= 4)
        outcome.message =
            CalcMessage{CalcMessage::Kind::Warning, integerText(c) + messages::kFewCutpointsSuffix};
    setTotalTexts(outcome.totals, state, totals);

    computeRocCurve(state, totals.normal, totals.abnormal);
    outcome.z = std::fabs((state.area - 0.5) / state.se);
    outcome.p = twoTailedP(outcome.z);
    outcome.results = resultTexts(state.area, state.se, outcome.z, outcome.p);
    state.nc = c;
    return outcome;
}

ResultTexts resultTexts(double area, double se, double z, double p) {
    return {formatPicture(area, kAreaPicture), formatPicture(se, kAreaPicture),
            formatPicture(z, kZPicture), pValueText(p)};
}

ResultTexts resultTexts(const AnalysisState& state) {
    const double z = std::fabs((state.area - 0.5) / state.se);
    return resultTexts(state.area, state.se, z, twoTailedP(z));
}

} // namespace dalvira::core
