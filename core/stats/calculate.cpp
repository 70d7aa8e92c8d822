#include "core/stats/calculate.h"

#include "core/stats/roc_statistics.h"
#include "core/text/number_text.h"

#include <cmath>
#include <utility>

namespace dalvira::core {
namespace {

constexpr int kCuts = AnalysisState::kCutScores;

constexpr Picture kAreaPicture = parsePicture(".####");
constexpr Picture kZPicture = parsePicture("#0.###");

CalcOutcome stoppedWith(std::string text) {
    CalcOutcome outcome;
    outcome.message = CalcMessage{CalcMessage::Kind::Stop, std::move(text)};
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
    int occupied = 0;       // the categories that hold any case
};

Totals sumTable(AnalysisState& state) {
    Totals totals;
    for (int n = 1; n <= kCuts; ++n) {
        totals.normal += state.roc[1][n];
        totals.abnormal += state.roc[2][n];
        state.roc[3][n] = state.roc[1][n] + state.roc[2][n];
        if (state.roc[3][n] > 0) {
            totals.cutScoresInUse = n;
            ++totals.occupied;
        }
    }
    return totals;
}

// Every text is made where it stays: returned whole, the totals are built in the caller's
// outcome, each string written once from its digits rather than assigned over an empty one.
TotalTexts totalTexts(const AnalysisState& state, const Totals& totals) {
    const auto columns = [&state]<std::size_t... n>(std::index_sequence<n...>) {
        return std::array<std::string, kCuts + 1>{
            (n == 0 ? std::string() : integerText(state.roc[3][n]))...};
    };
    return {integerText(totals.normal), integerText(totals.abnormal),
            integerText(totals.normal + totals.abnormal),
            columns(std::make_index_sequence<kCuts + 1>()), totals.cutScoresInUse};
}

// Checks the table now in roc and, when it holds an analysis, completes the state.
CalcOutcome calculateCounts(AnalysisState& state) {
    const Totals totals = sumTable(state);
    const int c = totals.cutScoresInUse;
    // A row of zeros leaves its rates as 0 / 0; no curve exists, so stop before computing. All
    // cases in one category separate nothing wherever that category is, so one occupied
    // category is refused as the first one alone always was.
    const char* stop = c == 0                 ? messages::kNoData
                       : totals.occupied == 1 ? messages::kInsufficient
                       : totals.normal == 0   ? messages::kNoNormalCases
                       : totals.abnormal == 0 ? messages::kNoNonnormalCases
                                              : nullptr;
    if (stop) return stoppedWith(stop);

    std::optional<CalcMessage> warning;
    if (c <= messages::kMostCutScoresWarned)
        warning =
            CalcMessage{CalcMessage::Kind::Warning, integerText(c) + messages::kFewCutpointsSuffix};
    computeRocCurve(state, totals.normal, totals.abnormal);
    state.nc = c;
    const double z = std::fabs((state.area - 0.5) / state.se);
    const double p = twoTailedP(z);
    // Built as it is returned, so every text lands in the caller's outcome without a copy.
    return CalcOutcome{std::move(warning),
                       false,
                       totalTexts(state, totals),
                       resultTexts(state.area, state.se, z, p),
                       z,
                       p};
}

} // namespace

CalcOutcome calculate(AnalysisState& state, const CountTexts& fields) {
    resetAnalysis(state);
    if (const auto halfFilled = readTable(state, fields))
        return stoppedWith(messages::kHalfFilledPrefix + integerText(*halfFilled));
    return calculateCounts(state);
}

CalcOutcome calculate(AnalysisState& state, const CategoryTable& table) {
    resetAnalysis(state);
    putCounts(state, table);
    return calculateCounts(state);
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
