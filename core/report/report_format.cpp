/*
 * Builds the ROC analysis of one table as a report Section, then hands that section to the
 * document writers for text, CSV or JSON, or takes its lines and rows for the windows.
 * reportSection adds its items in a fixed order: counts, area, the Hanley-McNeil and DeLong errors
 * and intervals, the rank test, the cut-score table, the binormal subsection, warnings, methods
 * and then any marker findings. The cut-score table makes its rows later, through a lambda holding
 * its own copy of the cut scores. cutScoreRows goes through the same cutScoreRow, so the window's
 * table and the report read alike.
 */
#include "core/report/report_format.h"

#include "core/report/marker_report.h"
#include "core/report/method_notes.h"
#include "core/report/report_writers.h"
#include "core/report/report_writing.h"
#include "core/text/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <variant>

namespace dalvira::core {
namespace {

// The reasons people read, and CSV writes, in place of a value that cannot be found.
constexpr const char* kLogitNotDefined = "not defined (the area is 0 or 1)";
constexpr const char* kRankTestNotDefined = "not defined (every case has the same rating)";
constexpr const char* kNoBestCut = "none (no cut does better than chance)";

// One line for people: the SE, then its interval with `how` naming the method, or
// kIntervalNotDefined when there is no interval; e.g. se .0312, interval .8329 to .9534 and "
// (Wald)" give ".0312   95% CI .8329 to .9534 (Wald)".
std::string withCi(double se, const std::optional<Interval>& ci, const char* how) {
    return readable(se) + "   95% CI " + (ci ? readable(*ci) + how : kIntervalNotDefined);
}

// Ten cells in the order of cutScoreHeader and of the keys in cutScoreTable; the cut equal to
// bestCut gets " *" in the people text only, while its datum stays the bare integer. Absent
// likelihood-ratio intervals become Missing reading "none".
Row cutScoreRow(const CutScoreRow& row, int bestCut) {
    return {{Datum(std::int64_t{row.cut}), integerText(row.cut) + (row.cut == bestCut ? " *" : "")},
            {Datum(row.sensitivity, Quantity::Rate)},
            {row.sensitivityCi},
            {Datum(row.specificity, Quantity::Rate)},
            {row.specificityCi},
            {row.lrPositive},
            {intervalOr(row.lrPositiveCi, "none")},
            {row.lrNegative},
            {intervalOr(row.lrNegativeCi, "none")},
            {Datum(row.youden, Quantity::Rate)}};
}

// Headers come from cutScoreHeader and keys from the parallel array, so the two must keep ten
// entries in the same order. A key ending in _ci95 marks an interval column, which CSV splits into
// _low and _high. With a prevalence, the predictive columns are appended here, and the matching
// cells are appended to every row below.
Table cutScoreTable(const AnalysisReport& r, std::optional<double> prevalence) {
    std::vector<Column> columns;
    const std::vector<std::string> headers = cutScoreHeader();
    const char* const keys[] = {"cut",
                                "sensitivity",
                                "sensitivity_ci95",
                                "specificity",
                                "specificity_ci95",
                                "lr_positive",
                                "lr_positive_ci95",
                                "lr_negative",
                                "lr_negative_ci95",
                                "youden"};
    for (std::size_t c = 0; c < headers.size(); ++c)
        columns.push_back({keys[c], headers[c], std::string(keys[c]).ends_with("_ci95")});
    if (prevalence)
        for (Column& column : predictiveColumns())
            columns.push_back(std::move(column));
    return {"cut_scores",
            "By cut score (positive when rated in this category or higher; * best J;\n"
            "exact intervals are Clopper-Pearson, log intervals by the log method)",
            std::move(columns), r.cutScores.size(),
            [cuts = r.cutScores, best = r.bestCutYouden, prevalence](std::size_t i) {
                Row row = cutScoreRow(cuts[i], best);
                if (prevalence)
                    for (Cell& cell : predictiveCells(cuts[i], *prevalence))
                        row.push_back(std::move(cell));
                return row;
            }};
}

// A subsection whose CSV keys carry the binormal_ prefix. With no fit it holds only the error, so
// the fit's keys are absent, not written as missing.
Section binormalSection(const AnalysisReport& r) {
    Section s{"binormal", "Binormal fit (maximum likelihood)", true, "binormal_"};
    if (!r.binormal.fit) {
        s.add(Value{"error", "Binormal fit", r.binormal.error});
        return s;
    }
    const BinormalFit& fit = *r.binormal.fit;
    DatumList thresholds;
    for (double t : fit.thresholds)
        thresholds.emplace_back(t, Quantity::Rate);
    // Pooled when the chi-square test used fewer categories than were rated; e.g. five rated
    // categories tested as four gives pooled true and the suffix " (categories pooled)".
    const bool pooled = fit.chiSquareCategories < fit.categories;
    // With no p, the sentence gives the reason instead of a test: either the categories were
    // pooled to three, or there were only three to begin with.
    const std::string chiSquare =
        fit.pFit
            ? readable(fit.chiSquare) + " on " + integerText(fit.degreesOfFreedom) + " df, p " +
                  quantityText(*fit.pFit, Quantity::P) + (pooled ? " (categories pooled)" : "")
        : pooled ? "no test: pooled to three categories, which leave no degrees of freedom"
                 : "no test: three categories leave no degrees of freedom";
    s.add(Value{"a", "a", Datum(fit.a, Quantity::Rate)});
    s.add(Value{"b", "b", Datum(fit.b, Quantity::Rate)});
    s.add(Value{"thresholds", "Thresholds", thresholds});
    s.add(Value{"az", "Az", Datum(fit.az, Quantity::Rate)});
    // People read the SE with its interval on one line, while machines get the interval under its
    // own key, ci95_az, whose empty label hides it from people.
    s.add(Value{"se_az", "SE (Az)", Datum(fit.seAz, Quantity::Rate), withCi(fit.seAz, r.ciAz, "")});
    s.add(Value{"ci95_az", "", intervalOr(r.ciAz, kIntervalNotDefined)});
    s.add(Value{"chi_square", "Chi-square", Datum(fit.chiSquare, Quantity::Rate), chiSquare});
    // df, the categories tested and p_fit have no label, so they reach machines only; people read
    // them inside the chi-square sentence.
    s.add(Value{"df", "", std::int64_t{fit.degreesOfFreedom}});
    s.add(Value{"chi_square_categories", "", std::int64_t{fit.chiSquareCategories}});
    s.add(Value{"p_fit", "", numberOr(fit.pFit, Quantity::P, "no test")});
    return s;
}

} // namespace

// With no test, one Missing datum carrying the caller's reason fills all three values. People read
// the p followed by its method in brackets, and machines get the method under its own key.
void addRankTest(Section& s, const std::optional<RankTest>& rank, const std::string& notDefined) {
    const Datum missing(Missing{notDefined});
    s.add(Value{"mann_whitney_z", "Mann-Whitney z",
                rank ? Datum(rank->z, Quantity::Statistic) : missing});
    s.add(Value{"mann_whitney_p", "Mann-Whitney p", rank ? Datum(rank->p, Quantity::P) : missing,
                rank ? std::optional(quantityText(rank->p, Quantity::P) + " (" +
                                     rankTestMethod(*rank) + ")")
                     : std::nullopt});
    s.add(Value{"mann_whitney_p_method", "", rank ? Datum(rankTestMethod(*rank)) : missing});
}

std::string rankTestMethod(const RankTest& test) {
    return test.exact ? "exact" : "normal approximation with tie correction";
}

std::string readable(double value) {
    return quantityText(value, Quantity::Rate);
}

std::string readable(const Interval& interval) {
    return readable(interval.low) + " to " + readable(interval.high);
}

Section reportSection(const AnalysisReport& r, const MarkerFindings* marker) {
    const auto& rank = r.mannWhitney;
    // The DeLong interval's reason depends on why it is absent: with an SE but no interval it is
    // the general reason, and with no SE it is the DeLong one.
    const char* deLongMissing = r.seDeLong ? kIntervalNotDefined : kDeLongNotDefined;
    // The title joins the heading only when there is one. The section has no key, so in JSON its
    // values sit directly in the top-level object.
    Section s{"", "ROC analysis" + (r.table.title.empty() ? "" : ": " + r.table.title)};
    s.add(Value{"title", "", r.table.title});
    s.add(Value{"normal", "Normal counts", counts(r.table.normal)});
    s.add(Value{"abnormal", "Abnormal counts", counts(r.table.abnormal)});
    s.add(Value{"area", "Area (trapezoidal)", Datum(r.area, Quantity::Rate)});
    s.add(Value{"se_hanley_mcneil", "SE (Hanley-McNeil)", Datum(r.seHanleyMcNeil, Quantity::Rate),
                withCi(r.seHanleyMcNeil, r.ciHanleyMcNeil, " (Wald)")});
    s.add(Value{"ci95_hanley_mcneil", "", intervalOr(r.ciHanleyMcNeil, kIntervalNotDefined)});
    s.add(Value{"z", "z (Hanley-McNeil SE)",
                numberOr(r.z, Quantity::Statistic, kIntervalNotDefined)});
    s.add(Value{"se_delong", "SE (DeLong)", numberOr(r.seDeLong, Quantity::Rate, kDeLongNotDefined),
                r.seDeLong ? std::optional(withCi(*r.seDeLong, r.ciDeLong, " (Wald)"))
                           : std::nullopt});
    s.add(Value{"ci95_delong", "", intervalOr(r.ciDeLong, deLongMissing)});
    // The reason tells whether the DeLong SE itself is absent or only the logit interval is not
    // defined.
    s.add(Value{"ci95_delong_logit", "95% CI (DeLong, logit)",
                intervalOr(r.ciDeLongLogit, r.seDeLong ? kLogitNotDefined : kDeLongNotDefined)});
    addRankTest(s, rank, kRankTestNotDefined);
    s.add(cutScoreTable(r, marker ? marker->prevalence : std::nullopt));
    // A bestCutYouden of 0 stands for no best cut: machines get Missing reading "none", and people
    // get the longer kNoBestCut sentence.
    s.add(Value{"best_cut_youden", "Best cut score (Youden's J)",
                r.bestCutYouden ? Datum(std::int64_t{r.bestCutYouden}) : Datum(Missing{"none"}),
                r.bestCutYouden ? std::nullopt : std::optional<std::string>(kNoBestCut)});
    s.add(binormalSection(r));
    s.add(Bullets{Bullets::Kind::Warnings, "warnings", "Warnings", r.warnings});
    s.add(Bullets{Bullets::Kind::Methods, "methods", "Methods", tableMethodNotes()});
    // Marker findings come last. Predictive values at the best cut are found only when there is a
    // prevalence, and the best cut is passed on as a double, or as none when it is 0.
    if (marker) {
        std::optional<PredictiveValues> best;
        if (marker->prevalence) best = predictiveValuesAtBest(r, *marker->prevalence);
        addMarkerFindings(s, *marker, best,
                          r.bestCutYouden ? std::optional<double>(r.bestCutYouden) : std::nullopt);
    }
    return s;
}

// Only the section's own values, not the binormal subsection's: textLines does not descend into
// nested sections.
std::vector<ReportLine> summaryLines(const AnalysisReport& r) {
    return textLines(reportSection(r));
}

std::vector<ReportLine> binormalLines(const AnalysisReport& r) {
    return textLines(binormalSection(r));
}

std::vector<std::string> cutScoreHeader() {
    return {"Cut",          "Sensitivity", "95% CI (exact)", "Specificity", "95% CI (exact)", "LR+",
            "95% CI (log)", "LR-",         "95% CI (log)",   "Youden's J"};
}

// Each cell reads as in the report: its own text where set, such as the starred cut, and otherwise
// its datum's text.
std::vector<std::vector<std::string>> cutScoreRows(const AnalysisReport& r) {
    std::vector<std::vector<std::string>> rows;
    for (const CutScoreRow& row : r.cutScores) {
        std::vector<std::string> cells;
        for (const Cell& cell : cutScoreRow(row, r.bestCutYouden))
            cells.push_back(cell.text ? *cell.text : datumText(cell.datum));
        rows.push_back(std::move(cells));
    }
    return rows;
}

std::string reportText(const AnalysisReport& r) {
    return documentText({reportSection(r)}, ReportFormat::Text);
}

// The separator matters only to the CSV writer: ',' gives CSV and '\t' gives clipboard text.
std::string reportDelimited(const AnalysisReport& report, char separator) {
    return documentText({reportSection(report)}, ReportFormat::Csv, separator);
}

std::string reportJson(const AnalysisReport& r) {
    return documentText({reportSection(r)}, ReportFormat::Json);
}

} // namespace dalvira::core
