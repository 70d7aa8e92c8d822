// libFuzzer target: the whole Calculate operation on arbitrary field texts. The input is cut at
// line feeds into up to twenty texts: Normal1..10, then Nnormal1..10. Whatever the bytes, the
// core must stop with the right message and a cleared state, or leave behind an analysis that
// agrees with answers worked out here by other routes; the report of that analysis must hold no
// NaN and only ordered intervals inside [0, 1]. The same bytes also go to the table reader,
// whose tables must write and read back unchanged.
#include "core/input/table_file.h"
#include "core/report/report_format.h"
#include "core/stats/analysis_report.h"
#include "core/stats/calculate.h"
#include "core/text/number_text.h"
#include "fuzz/require.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

using namespace dalvira::core;

namespace {

constexpr int kCuts = AnalysisState::kCutScores;
constexpr int kPoints = AnalysisState::kPoints;

bool allDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A plain decimal integer as totals show it: no sign, no leading zero unless it is "0".
bool isIntegerText(std::string_view text) {
    return allDigits(text) && (text == "0" || text.front() != '0');
}

// Up to `decimals` digits after a point with no trailing zero, or no point at all; before the
// point an integer of at least `minInteger` digits.
bool fitsTrimmedPicture(std::string_view text, int minInteger, std::size_t decimals) {
    const auto point = text.find('.');
    const std::string_view integer = text.substr(0, point);
    if (static_cast<int>(integer.size()) < minInteger) return false;
    if (!integer.empty() && !allDigits(integer)) return false;
    if (integer.size() > 1 && integer.front() == '0') return false;
    if (point == std::string_view::npos) return !integer.empty();
    const std::string_view fraction = text.substr(point + 1);
    return allDigits(fraction) && fraction.size() <= decimals && fraction.back() != '0';
}

bool near(double actual, double expected, double relative) {
    return std::fabs(actual - expected) <= relative * std::fabs(expected) + 1e-12;
}

// What Calculate must say, worked out from the texts alone.
std::optional<std::string> expectedMessage(const CountTexts& texts, bool& stops) {
    stops = true;
    std::int64_t normal = 0, abnormal = 0;
    int inUse = 0, occupied = 0;
    for (int n = 1; n <= kCuts; ++n) {
        if (texts.normal[n].empty() != texts.abnormal[n].empty())
            return messages::kHalfFilledPrefix + std::to_string(n);
        const std::int64_t a = countFromText(texts.normal[n]), b = countFromText(texts.abnormal[n]);
        normal += a;
        abnormal += b;
        if (a + b > 0) {
            inUse = n;
            ++occupied;
        }
    }
    if (inUse == 0) return messages::kNoData;
    if (occupied == 1) return messages::kInsufficient;
    if (normal == 0) return messages::kNoNormalCases;
    if (abnormal == 0) return messages::kNoNonnormalCases;
    stops = false;
    if (inUse <= 4) return std::to_string(inUse) + messages::kFewCutpointsSuffix;
    return std::nullopt;
}

void checkStop(const AnalysisState& state, const CountTexts& texts) {
    require(state.area == 0 && state.se == 0 && state.nc == 0);
    for (int j = 1; j <= kPoints; ++j)
        require(state.fpr[j] == 0 && state.tpr[j] == 0 && state.auc[j] == 0);
    // A half-filled cut score N leaves the counts of 1..N-1 read and nothing else; a later stop
    // leaves the whole table with its column sums.
    int firstHalfFilled = kCuts + 1;
    for (int n = kCuts; n >= 1; --n)
        if (texts.normal[n].empty() != texts.abnormal[n].empty()) firstHalfFilled = n;
    const bool halfFilled = firstHalfFilled <= kCuts;
    for (int n = 1; n <= kCuts; ++n) {
        const bool read = n < firstHalfFilled;
        require(state.roc[1][n] == (read ? countFromText(texts.normal[n]) : 0));
        require(state.roc[2][n] == (read ? countFromText(texts.abnormal[n]) : 0));
        require(state.roc[3][n] == (halfFilled ? 0 : state.roc[1][n] + state.roc[2][n]));
    }
}

void checkAnalysis(const AnalysisState& state, const CalcOutcome& outcome) {
    std::int64_t nN = 0, nA = 0;
    int inUse = 0;
    for (int n = 1; n <= kCuts; ++n) {
        nN += state.roc[1][n];
        nA += state.roc[2][n];
        require(state.roc[3][n] == state.roc[1][n] + state.roc[2][n]);
        if (state.roc[3][n] > 0) inUse = n;
    }
    require(state.nc == inUse && inUse >= 2);

    // The points: (1, 1) first, (0, 0) from just past the last cut score in use, never rising.
    require(state.fpr[1] == 1 && state.tpr[1] == 1);
    for (int j = inUse + 1; j <= kPoints; ++j)
        require(state.fpr[j] == 0 && state.tpr[j] == 0 && state.auc[j] == 0);
    for (int j = 1; j < kPoints; ++j)
        require(state.fpr[j] >= state.fpr[j + 1] && state.tpr[j] >= state.tpr[j + 1]);

    // The area is the sum of its trapezoids, and equals the Mann-Whitney statistic (ties one
    // half) divided by nN * nA, counted here case by case in long double.
    double trapezoids = 0;
    for (int i = 1; i <= kCuts; ++i) {
        const double piece =
            (state.tpr[i] + state.tpr[i + 1]) / 2 * (state.fpr[i] - state.fpr[i + 1]);
        require(near(state.auc[i], piece, 1e-12));
        trapezoids += piece;
    }
    require(state.area >= 0 && state.area <= 1);
    require(near(state.area, std::fmin(std::fmax(trapezoids, 0.0), 1.0), 1e-12));
    long double wins = 0, normalsBelow = 0;
    for (int n = 1; n <= kCuts; ++n) {
        const long double normals = static_cast<long double>(state.roc[1][n]);
        wins += static_cast<long double>(state.roc[2][n]) * (normalsBelow + normals / 2);
        normalsBelow += normals;
    }
    const double mannWhitney = static_cast<double>(wins / (static_cast<long double>(nN) * nA));
    require(near(state.area, mannWhitney, 1e-9));

    // Hanley and McNeil's standard error of that area.
    const double a = state.area;
    const double q1 = a / (2 - a), q2 = (2 * (a * a)) / (1 + a);
    const double variance = (a * (1 - a) + static_cast<double>(nA - 1) * (q1 - a * a) +
                             static_cast<double>(nN - 1) * (q2 - a * a)) /
                            (static_cast<double>(nN) * static_cast<double>(nA));
    require(std::isfinite(state.se) && state.se >= 0);
    require(near(state.se * state.se, std::fmax(variance, 0.0), 1e-9));

    // z and p: the two-tailed normal tail, to the 1e-4 relative the series promises; an exact
    // 1 is never claimed.
    require(outcome.z >= 0 && !std::isnan(outcome.z));
    if (state.se > 0) require(near(outcome.z, std::fabs(a - 0.5) / state.se, 1e-12));
    require(outcome.p >= 0 && outcome.p < 1);
    if (outcome.z == 0)
        require(outcome.p == 0.9999);
    else
        require(near(outcome.p, std::erfc(outcome.z / std::sqrt(2.0)), 1e-4));

    // Every text on show has the shape its field promises.
    const ResultTexts& r = outcome.results;
    require(fitsTrimmedPicture(r.auc, 0, 4) && fitsTrimmedPicture(r.se, 0, 4));
    require(r.z == "Inf" || fitsTrimmedPicture(r.z, 1, 3));
    // A p below .0001 says so; any other has four decimals and never reads .0000.
    if (outcome.p < 0.0001)
        require(r.p == "<.0001");
    else
        require(r.p.size() == 5 && r.p[0] == '.' && allDigits(r.p.substr(1)) && r.p != ".0000");
    const TotalTexts& t = outcome.totals;
    require(t.row1 == std::to_string(nN) && t.row2 == std::to_string(nA));
    require(t.total == std::to_string(nN + nA) && t.shownColumns == inUse);
    for (int n = 1; n <= kCuts; ++n)
        require(isIntegerText(t.col[n]) && t.col[n] == std::to_string(state.roc[3][n]));
}

bool sameState(const AnalysisState& x, const AnalysisState& y) {
    return x.roc == y.roc && x.nc == y.nc && x.fpr == y.fpr && x.tpr == y.tpr && x.auc == y.auc &&
           x.area == y.area && x.se == y.se && x.dirty == y.dirty;
}

bool sameOutcome(const CalcOutcome& x, const CalcOutcome& y) {
    const bool sameMessage =
        x.message.has_value() == y.message.has_value() &&
        (!x.message || (x.message->kind == y.message->kind && x.message->text == y.message->text));
    return sameMessage && x.stopped == y.stopped && x.totals.row1 == y.totals.row1 &&
           x.totals.row2 == y.totals.row2 && x.totals.total == y.totals.total &&
           x.totals.col == y.totals.col && x.totals.shownColumns == y.totals.shownColumns &&
           x.results.auc == y.results.auc && x.results.se == y.results.se &&
           x.results.z == y.results.z && x.results.p == y.results.p;
}

bool probability(double x) {
    return x >= 0 && x <= 1;
}

void checkInterval(const Interval& ci, double estimate) {
    require(probability(ci.low) && probability(ci.high));
    require(ci.low <= ci.high);
    require(ci.low <= estimate + 1e-12 && estimate - 1e-12 <= ci.high);
}

void checkReport(const AnalysisState& state) {
    const AnalysisReport report = buildReport(state, "fuzz");
    require(report.table.categories() == static_cast<std::size_t>(state.nc));
    if (report.ciHanleyMcNeil) checkInterval(*report.ciHanleyMcNeil, report.area);
    require(report.ciHanleyMcNeil.has_value() == (report.seHanleyMcNeil > 0));
    if (report.seDeLong) require(std::isfinite(*report.seDeLong) && *report.seDeLong >= 0);
    if (report.ciDeLong) checkInterval(*report.ciDeLong, report.area);
    // Separated groups give an area of exactly 0 or 1 and then no SE, no z and no interval.
    require((report.area == 0 || report.area == 1) == (report.seHanleyMcNeil == 0));
    require(report.z.has_value() == (report.seHanleyMcNeil > 0));
    if (report.mannWhitney) require(probability(report.mannWhitney->p));
    require(report.cutScores.size() == report.table.categories());
    for (const CutScoreRow& row : report.cutScores) {
        require(probability(row.sensitivity) && probability(row.specificity));
        checkInterval(row.sensitivityCi, row.sensitivity);
        checkInterval(row.specificityCi, row.specificity);
        for (const Ratio& r : {row.lrPositive, row.lrNegative})
            if (r.kind == Ratio::Kind::Finite) require(std::isfinite(r.value) && r.value >= 0);
        require(row.youden >= -1 && row.youden <= 1);
    }
    require(report.bestCutYouden >= 0 && report.bestCutYouden <= state.nc); // 0: none
    if (const auto& fit = report.binormal.fit) {
        require(std::isfinite(fit->a) && std::isfinite(fit->b) && fit->b > 0);
        require(probability(fit->az) && std::isfinite(fit->seAz));
        require(std::isfinite(fit->chiSquare) && fit->chiSquare >= 0);
        if (fit->pFit) require(probability(*fit->pFit));
        if (report.ciAz) checkInterval(*report.ciAz, fit->az);
    } else {
        require(!report.binormal.error.empty());
    }
    // No text form may carry a number that is not one: "inf" stands only in the words the
    // report uses.
    for (const std::string& text :
         {reportText(report), reportDelimited(report, ','), reportJson(report)}) {
        require(text.find("nan") == std::string::npos && text.find("NaN") == std::string::npos);
        require(text.find("Inf") == std::string::npos);
        for (auto at = text.find("inf"); at != std::string::npos; at = text.find("inf", at + 1))
            require(text.compare(at, 8, "infinite") == 0 || text.compare(at, 8, "infinity") == 0 ||
                    text.compare(at, 11, "information") == 0);
    }
}

void checkTableFile(std::string_view input) {
    const TableFileResult read = readTable(input);
    if (!read.table) {
        require(!read.error.reason.empty());
        return;
    }
    const CategoryTable& table = *read.table;
    require(table.normal.size() == table.abnormal.size());
    require(!table.normal.empty() && table.normal.size() <= 10);
    for (std::size_t k = 0; k < table.normal.size(); ++k)
        require(table.normal[k] >= 0 && table.normal[k] <= 9999 && table.abnormal[k] >= 0 &&
                table.abnormal[k] <= 9999);
    const TableFileResult again = readTable(writeTable(table));
    require(again.table);
    CategoryTable expected = table;
    for (char& c : expected.title)
        if (c == '\n' || c == '\r') c = ' ';
    require(*again.table == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    checkTableFile(input);
    CountTexts texts;
    for (int field = 0; field < 2 * kCuts && !input.empty(); ++field) {
        const auto end = input.find('\n');
        const std::string_view text = input.substr(0, end);
        (field < kCuts ? texts.normal[field + 1] : texts.abnormal[field - kCuts + 1]) =
            std::string(text);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    }

    AnalysisState state;
    const CalcOutcome outcome = calculate(state, texts);
    require(state.dirty == "no");

    bool stops = true;
    const std::optional<std::string> message = expectedMessage(texts, stops);
    require(outcome.stopped == stops);
    require(outcome.message.has_value() == message.has_value());
    if (message) {
        require(outcome.message->text == *message);
        require(outcome.message->kind ==
                (stops ? CalcMessage::Kind::Stop : CalcMessage::Kind::Warning));
    }
    if (outcome.stopped)
        checkStop(state, texts);
    else {
        checkAnalysis(state, outcome);
        checkReport(state);
    }

    // Calculate again over a state another table left behind (the rows swapped): nothing of it
    // may survive, and swapping the rows turns the area A into 1 - A.
    CountTexts swapped = texts;
    std::swap(swapped.normal, swapped.abnormal);
    AnalysisState reused;
    const CalcOutcome swappedOutcome = calculate(reused, swapped);
    const double swappedArea = reused.area;
    const CalcOutcome again = calculate(reused, texts);
    require(sameState(reused, state) && sameOutcome(again, outcome));
    if (!outcome.stopped && !swappedOutcome.stopped)
        require(near(swappedArea, 1 - state.area, 1e-9));
    return 0;
}
