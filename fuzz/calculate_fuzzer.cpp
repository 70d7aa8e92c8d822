// libFuzzer target: the whole Calculate operation on arbitrary field texts. The input is cut at
// line feeds into up to twenty texts: Normal1..10, then Nnormal1..10. Whatever the bytes, the
// core must stop cleanly or leave a sound analysis behind, and the report of that analysis must
// hold no NaN and only ordered intervals inside [0, 1]. The same bytes also go to the table
// reader, whose tables must write and read back unchanged.
#include "core/analysis_report.h"
#include "core/calculate.h"
#include "core/report_format.h"
#include "core/table_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

using namespace dalvira::core;

// Stops the run, naming the invariant that failed.
#define require(condition)                                                                         \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "invariant failed: %s\n", #condition);                            \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace {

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
    require(report.normal.size() == static_cast<std::size_t>(state.nc));
    if (report.ciHanleyMcNeil) checkInterval(*report.ciHanleyMcNeil, report.area);
    require(report.ciHanleyMcNeil.has_value() == (report.seHanleyMcNeil > 0));
    if (report.seDeLong) require(std::isfinite(*report.seDeLong) && *report.seDeLong >= 0);
    if (report.ciDeLong) checkInterval(*report.ciDeLong, report.area);
    if (report.p) require(probability(*report.p));
    require(report.cutScores.size() == report.normal.size());
    for (const CutScoreRow& row : report.cutScores) {
        require(probability(row.sensitivity) && probability(row.specificity));
        checkInterval(row.sensitivityCi, row.sensitivity);
        checkInterval(row.specificityCi, row.specificity);
        for (const Ratio& r : {row.lrPositive, row.lrNegative})
            if (r.kind == Ratio::Kind::Finite) require(std::isfinite(r.value) && r.value >= 0);
        require(row.youden >= -1 && row.youden <= 1);
    }
    require(report.bestCutYouden >= 1 && report.bestCutYouden <= state.nc);
    if (const auto& fit = report.binormal.fit) {
        require(std::isfinite(fit->a) && std::isfinite(fit->b) && fit->b > 0);
        require(probability(fit->az) && std::isfinite(fit->seAz));
        require(std::isfinite(fit->chiSquare) && fit->chiSquare >= 0);
        if (fit->pFit) require(probability(*fit->pFit));
        if (report.ciAz) checkInterval(*report.ciAz, fit->az);
    } else {
        require(!report.binormal.error.empty());
    }
    // No text form may carry a number that is not one ("infinite" is a word the report uses).
    for (const std::string& text :
         {reportText(report), reportDelimited(report, ','), reportJson(report)}) {
        require(text.find("nan") == std::string::npos && text.find("NaN") == std::string::npos);
        require(text.find("Inf") == std::string::npos);
        for (auto at = text.find("inf"); at != std::string::npos; at = text.find("inf", at + 1))
            require(text.compare(at, 8, "infinite") == 0);
    }
}

void checkTableFile(std::string_view input) {
    const TableFileResult read = readTable(input);
    if (!read.table) {
        require(!read.error.reason.empty());
        return;
    }
    const TableFile& table = *read.table;
    require(table.normal.size() == table.abnormal.size());
    require(!table.normal.empty() && table.normal.size() <= 10);
    for (std::size_t k = 0; k < table.normal.size(); ++k)
        require(table.normal[k] >= 0 && table.normal[k] <= 9999 && table.abnormal[k] >= 0 &&
                table.abnormal[k] <= 9999);
    const TableFileResult again = readTable(writeTable(table));
    require(again.table);
    TableFile expected = table;
    for (char& c : expected.title)
        if (c == '\n' || c == '\r') c = ' ';
    require(*again.table == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    checkTableFile(input);
    CountTexts texts;
    for (int field = 0; field < 20 && !input.empty(); ++field) {
        const auto end = input.find('\n');
        const std::string_view text = input.substr(0, end);
        (field < 10 ? texts.normal[field + 1] : texts.abnormal[field - 9]) = std::string(text);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    }

    AnalysisState state;
    const CalcOutcome outcome = calculate(state, texts);
    require(state.dirty == "no");
    if (outcome.stopped) {
        require(outcome.message && outcome.message->kind == CalcMessage::Kind::Stop);
        require(state.area == 0 && state.se == 0 && state.nc == 0);
        return 0;
    }
    require(state.area >= 0 && state.area <= 1);
    require(state.se >= 0 && std::isfinite(state.se));
    require(state.nc >= 2 && state.nc <= 10);
    require(state.fpr[1] == 1 && state.tpr[1] == 1);
    for (int j = 1; j <= 11; ++j) {
        require(std::isfinite(state.fpr[j]) && std::isfinite(state.tpr[j]));
        require(std::isfinite(state.auc[j]));
        if (j < 11) require(state.fpr[j] >= state.fpr[j + 1] && state.tpr[j] >= state.tpr[j + 1]);
    }
    require(outcome.p >= 0 && outcome.p <= 1);
    require(!outcome.results.auc.empty() && !outcome.results.se.empty());
    require(!outcome.results.z.empty() && !outcome.results.p.empty());
    checkReport(state);
    return 0;
}
