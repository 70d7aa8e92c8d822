/*
 * Builds the sections for the ungrouped analysis of scores and for the comparison of two ROC
 * areas, and gives them as text, delimited text or JSON through documentText. Rows of the
 * threshold table come from a ThresholdWalk that moves forward through the thresholds. A lookup of
 * a few rows sorts its indices so one walk serves them all, and the table's row maker restarts its
 * walk whenever a writer asks for an earlier row. Each section is built once and handed to
 * documentText, so every medium shows the same analysis.
 */
#include "core/report/score_report_format.h"

#include "core/report/marker_report.h"
#include "core/report/method_notes.h"
#include "core/report/report_writers.h"
#include "core/report/report_writing.h"
#include "core/text/number_text.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

namespace dalvira::core {
namespace {

constexpr const char* kNotReached = "not reached";
constexpr const char* kNoBestThreshold = "none (no threshold does better than chance)";
constexpr const char* kLogitNotDefined = "not defined (the area is 0 or 1)";
constexpr const char* kRankTestNotDefined = "not defined (every case has the same score)";

std::string unitsText(double score) {
    return quantityText(score, Quantity::Units);
}

// The standard error, then its interval, or a note where the interval is missing.
std::string withCi(double se, const std::optional<Interval>& ci) {
    return readable(se) + "   95% CI " + (ci ? readable(*ci) : kIntervalNotDefined);
}

// --- The ungrouped analysis ------------------------------------------------------------------

// The rows at a few indices, found in one walk.
std::map<std::size_t, ThresholdRow> rowsAt(const ScoreAnalysis& a,
                                           std::vector<std::size_t> indices) {
    // Sorted so the walk only ever moves forward; a repeated index is kept once, as emplace leaves
    // the first.
    std::sort(indices.begin(), indices.end());
    ThresholdWalk walk(a);
    std::map<std::size_t, ThresholdRow> rows;
    for (std::size_t i : indices)
        rows.emplace(i, walk.row(i));
    return rows;
}

std::vector<std::size_t> levelIndices(const ScoreAnalysis& a) {
    // The reached indices of both level lists, sensitivity first; the list is unsorted and may
    // repeat an index, which rowsAt and readableThresholds put right.
    std::vector<std::size_t> indices;
    for (const auto* levels : {&a.atSensitivity, &a.atSpecificity})
        for (const auto& index : *levels)
            if (index) indices.push_back(*index);
    return indices;
}

// "4   (sensitivity .8627, specificity .8103)" for the threshold found for a level.
std::string levelText(const std::optional<std::size_t>& index,
                      const std::map<std::size_t, ThresholdRow>& rows) {
    if (!index) return kNotReached;
    // at() needs the index to be among those passed to rowsAt; scoreSection passes every level
    // index for that reason.
    const ThresholdRow& row = rows.at(*index);
    return unitsText(row.threshold) + "   (sensitivity " + readable(row.sensitivity) +
           ", specificity " + readable(row.specificity) + ")";
}

Row thresholdRow(const ThresholdRow& row, bool best) {
    // Ten cells in the order of thresholdHeader and of the keys in thresholdTable; the best
    // threshold's text gets " *", but its datum does not.
    return {{Datum(row.threshold, Quantity::Units), unitsText(row.threshold) + (best ? " *" : "")},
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

// Every threshold for machines, the readable ones for people; each row made as it is written,
// by a walk that starts again when a writer goes back to the first rows.
Table thresholdTable(const ScoreAnalysis& a, std::optional<double> prevalence, bool all) {
    const std::vector<std::string> headers = thresholdHeader();
    const char* const keys[] = {
        "threshold",        "sensitivity", "sensitivity_ci95", "specificity",
        "specificity_ci95", "lr_positive", "lr_positive_ci95", "lr_negative",
        "lr_negative_ci95", "youden"};
    std::vector<Column> columns;
    // The interval columns are marked by their key ending in "_ci95".
    for (std::size_t c = 0; c < headers.size(); ++c)
        columns.push_back({keys[c], headers[c], std::string(keys[c]).ends_with("_ci95")});
    if (prevalence)
        for (Column& column : predictiveColumns())
            columns.push_back(std::move(column));
    // Machines read every threshold when asked; else the ones people read and about a hundred
    // more along the curve, which is all a script plots or looks up.
    std::vector<std::size_t> listed = readableThresholds(a);
    std::vector<std::size_t> people;
    // When machines need not see every threshold and there are more than kListedThresholds, the
    // table rows are the union of people's thresholds and a longer spaced list, and people's
    // thresholds become positions in that union. Example: people {0, 5, 9} and more {0, 3, 5, 7,
    // 9} give rows {0, 3, 5, 7, 9} and people's rows {0, 2, 4}.
    if (!all && a.thresholds.size() > kListedThresholds) {
        const std::vector<std::size_t> more = readableThresholds(a, kListedThresholds);
        std::vector<std::size_t> merged;
        std::set_union(listed.begin(), listed.end(), more.begin(), more.end(),
                       std::back_inserter(merged));
        for (const std::size_t i : listed)
            people.push_back(static_cast<std::size_t>(
                std::lower_bound(merged.begin(), merged.end(), i) - merged.begin()));
        listed = std::move(merged);
    } else {
        // Here every threshold is a row, so threshold indices are already row numbers; an empty
        // `listed` stands for that.
        people = listed;
        listed.clear();
    }
    const std::vector<std::size_t>& shown = people;
    std::string caption = std::string("By threshold (positive at a score of the threshold or ") +
                          (a.higherIsAbnormal ? "above" : "below") + "; * best J";
    // The caption counts thresholds only when people see fewer than all of them.
    if (people.size() < a.thresholds.size())
        caption += "; " + integerText(static_cast<std::int64_t>(people.size())) + " of " +
                   integerText(static_cast<std::int64_t>(a.thresholds.size())) + " thresholds";
    caption += ";\nexact intervals are Clopper-Pearson, log intervals by the log method)";
    struct Walk {
        std::optional<ThresholdWalk> walk;
        std::size_t last = 0;
    };
    // The row count is every threshold, or the size of the merged list.
    const std::size_t rows = listed.empty() ? a.thresholds.size() : listed.size();
    Table table{"thresholds", caption, std::move(columns), rows,
                [&a, state = std::make_shared<Walk>(), listed, prevalence](std::size_t k) {
                    const std::size_t i = listed.empty() ? k : listed[k];
                    // Asking for an earlier threshold than the last one starts a new walk, as the
                    // walk cannot go back.
                    if (!state->walk || i < state->last) state->walk.emplace(a);
                    state->last = i;
                    const ThresholdRow walked = state->walk->row(i);
                    Row row = thresholdRow(walked, i == a.bestYouden);
                    if (prevalence)
                        for (Cell& cell : predictiveCells(walked, *prevalence))
                            row.push_back(std::move(cell));
                    return row;
                }};
    // rowsForPeople holds row numbers within the table, not threshold indices.
    table.rowsForPeople = shown;
    table.inlineJsonRows = true;
    return table;
}

// The thresholds for the fixed levels as JSON: [{"level": 0.8, "threshold": 4}, ...].
Datum levelRecords(const ScoreAnalysis& a,
                   const std::array<std::optional<std::size_t>, kRateLevels.size()>& at) {
    DatumList list;
    // A level that is not reached gives a missing threshold, written as null.
    for (std::size_t l = 0; l < kRateLevels.size(); ++l)
        list.emplace_back(Record{
            Value{"level", "", Datum(kRateLevels[l].value(), Quantity::Units)},
            Value{"threshold", "",
                  at[l] ? Datum(a.thresholds[*at[l]], Quantity::Units) : Datum(Missing{"null"})}});
    return list;
}

// --- The comparison --------------------------------------------------------------------------

// Why a comparison has no z: its SE is 0 or one of the areas has none.
const char* noTestReason(const AreaComparison& c) {
    // The reason depends on whether the difference has an SE at all: if it has one, that SE is
    // taken to be 0; if not, DeLong's SE is undefined.
    return c.seDifference ? "the SE of the difference is 0"
                          : "DeLong's SE is not defined (a group holds a single case)";
}

} // namespace

Section scoreSection(const ScoreAnalysis& a, const MarkerFindings* marker, bool allThresholds) {
    // Rows at every level and at the best threshold are fetched up front in one walk, for the
    // lines people read.
    std::vector<std::size_t> wanted = levelIndices(a);
    if (a.bestYouden) wanted.push_back(*a.bestYouden);
    const auto rows = rowsAt(a, wanted);
    const auto& rank = a.mannWhitney;
    Section s{"", "ROC analysis of the scores, ungrouped"};
    s.csvBlock = true;
    // The counts go under machine keys with no label; the line people read has a label and no key.
    s.add(Value{"n_normal", "", a.nNormal});
    s.add(Value{"n_abnormal", "", a.nAbnormal});
    s.add(Value{"", "Cases",
                integerText(a.nNormal) + " normal, " + integerText(a.nAbnormal) + " abnormal, " +
                    integerText(static_cast<std::int64_t>(a.thresholds.size())) +
                    " distinct scores"});
    s.add(Value{"higher_is_abnormal", "", a.higherIsAbnormal});
    s.add(Value{"area", "Area (Mann-Whitney)", Datum(a.area, Quantity::Rate)});
    s.add(Value{"se_hanley_mcneil", "SE (Hanley-McNeil)", Datum(a.seHanleyMcNeil, Quantity::Rate),
                withCi(a.seHanleyMcNeil, a.ciHanleyMcNeil)});
    s.add(Value{"ci95_hanley_mcneil", "", intervalOr(a.ciHanleyMcNeil, kIntervalNotDefined)});
    s.add(Value{"z", "z (Hanley-McNeil SE)",
                numberOr(a.z, Quantity::Statistic, kIntervalNotDefined)});
    // Without a DeLong SE, the value reads the single-case reason and no CI text is added.
    s.add(Value{"se_delong", "SE (DeLong)", numberOr(a.seDeLong, Quantity::Rate, kDeLongNotDefined),
                a.seDeLong ? std::optional(withCi(*a.seDeLong, a.ciDeLong)) : std::nullopt});
    // The reason for a missing interval tells an SE that exists apart from one that does not.
    s.add(Value{"ci95_delong", "",
                intervalOr(a.ciDeLong, a.seDeLong ? kIntervalNotDefined : kDeLongNotDefined)});
    s.add(Value{"ci95_delong_logit", "95% CI (DeLong, logit)",
                intervalOr(a.ciDeLongLogit, a.seDeLong ? kLogitNotDefined : kDeLongNotDefined)});
    addRankTest(s, rank, kRankTestNotDefined);
    std::string best = kNoBestThreshold;
    if (a.bestYouden) {
        const ThresholdRow& row = rows.at(*a.bestYouden);
        best = unitsText(row.threshold) + "   (J " + readable(row.youden) + ", sensitivity " +
               readable(row.sensitivity) + ", specificity " + readable(row.specificity) + ")";
    }
    s.add(Value{"best_threshold_youden", "Best threshold (Youden's J)",
                numberOr(a.bestThresholdYouden(), Quantity::Units, "none"), best});
    // People read the levels of sensitivity, then of specificity; CSV gives a row per level
    // and JSON a list of each.
    for (std::size_t l = 0; l < kRateLevels.size(); ++l) {
        // Each CSV key ends in the level written in full precision, one key per level and rate.
        const std::string level = fullPrecision(kRateLevels[l].value());
        const auto threshold = [&](const std::optional<std::size_t>& index) {
            return index ? Datum(a.thresholds[*index], Quantity::Units)
                         : Datum(Missing{kNotReached});
        };
        s.add(Value{
            "threshold_for_sensitivity_" + level, "", threshold(a.atSensitivity[l]), {}, kCsv});
        s.add(Value{
            "threshold_for_specificity_" + level, "", threshold(a.atSpecificity[l]), {}, kCsv});
    }
    s.add(Value{"thresholds_for_sensitivity", "", levelRecords(a, a.atSensitivity), {}, kJson});
    s.add(Value{"thresholds_for_specificity", "", levelRecords(a, a.atSpecificity), {}, kJson});
    // People read all the sensitivity levels, then all the specificity levels, each labelled to
    // two places.
    for (const auto& [name, at] :
         {std::pair{"sensitivity", &a.atSensitivity}, std::pair{"specificity", &a.atSpecificity}})
        for (std::size_t l = 0; l < kRateLevels.size(); ++l)
            s.add(Value{"",
                        std::string("Threshold for ") + name + " " +
                            formatPicture(kRateLevels[l].value(), ".00"),
                        levelText((*at)[l], rows)});
    s.add(Bullets{Bullets::Kind::Warnings, "warnings", "Warnings", a.warnings});
    s.add(Bullets{Bullets::Kind::Methods, "methods", "Methods", scoreMethodNotes()});
    const std::optional<double> prevalence = marker ? marker->prevalence : std::nullopt;
    Table thresholds = thresholdTable(a, prevalence, allThresholds);
    // Machines are told how many thresholds were listed only when the table holds fewer than all.
    if (thresholds.rows < a.thresholds.size())
        s.add(Value{"thresholds_listed",
                    "",
                    integerText(static_cast<std::int64_t>(thresholds.rows)) + " of " +
                        integerText(static_cast<std::int64_t>(a.thresholds.size())) +
                        " (every one with --thresholds all)",
                    {},
                    kMachines});
    // The count above is read before the table is moved into the section.
    s.add(std::move(thresholds));
    if (marker) {
        std::optional<PredictiveValues> best;
        // Predictive values at the best threshold need a prevalence; without one, the marker
        // findings are added without them.
        if (prevalence) best = predictiveValuesAtBest(a, *prevalence);
        addMarkerFindings(s, *marker, best, a.bestThresholdYouden());
    }
    return s;
}

std::vector<ReportLine> scoreSummaryLines(const ScoreAnalysis& a) {
    // Takes the people lines from the same section the full report uses, built with scoreSection's
    // default extras.
    return textLines(scoreSection(a));
}

std::vector<std::size_t> readableThresholds(const ScoreAnalysis& a, std::size_t most) {
    const std::size_t count = a.thresholds.size();
    std::vector<std::size_t> indices;
    // When there are few enough thresholds, all of them are listed.
    if (count <= most) {
        for (std::size_t i = 0; i < count; ++i)
            indices.push_back(i);
        return indices;
    }
    indices = levelIndices(a);
    if (a.bestYouden) indices.push_back(*a.bestYouden);
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    // The rest evenly spaced from the first threshold to the last.
    const std::size_t spaced = most > indices.size() + 2 ? most - indices.size() : 2;
    for (std::size_t s = 0; s < spaced; ++s)
        indices.push_back(s * (count - 1) / (spaced - 1));
    std::sort(indices.begin(), indices.end());
    // Spaced indices can land on fixed ones, so the list can also come out shorter than `most`.
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

std::vector<std::string> thresholdHeader() {
    // The order must match thresholdRow's cells and the keys in thresholdTable, since columns pair
    // with them by position.
    return {"Threshold", "Sensitivity",  "95% CI", "Specificity",  "95% CI",
            "LR+",       "95% CI (log)", "LR-",    "95% CI (log)", "Youden's J"};
}

std::vector<std::vector<std::string>> thresholdRows(const ScoreAnalysis& a,
                                                    const std::vector<std::size_t>& indices) {
    // One walk serves all rows, so `indices` should ascend, as readableThresholds gives them.
    ThresholdWalk walk(a);
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i : indices) {
        std::vector<std::string> cells;
        // Uses the text cell when it is set (the threshold with its star), otherwise the datum as
        // people read it.
        for (const Cell& cell : thresholdRow(walk.row(i), i == a.bestYouden))
            cells.push_back(cell.text ? *cell.text : datumText(cell.datum));
        rows.push_back(std::move(cells));
    }
    return rows;
}

std::string scoreReportText(const ScoreAnalysis& a) {
    return documentText({scoreSection(a)}, ReportFormat::Text);
}

std::string scoreReportDelimited(const ScoreAnalysis& a, char separator) {
    return documentText({scoreSection(a)}, ReportFormat::Csv, separator);
}

std::string scoreReportJson(const ScoreAnalysis& a) {
    return documentText({scoreSection(a)}, ReportFormat::Json);
}

Section comparisonSection(const AreaComparison& c, const TestNames& names) {
    Section s{"comparison", "Comparison of two ROC areas"};
    // Calls the maker for test 0 and for test 1, giving the pair machines read under one key.
    const auto both = [](const auto& datum) { return DatumList{datum(0), datum(1)}; };
    s.add(Value{"paired", "Design", c.paired,
                c.paired ? "paired (both tests read on the same cases)"
                         : "unpaired (independent samples)"});
    s.add(Value{"area", "",
                both([&](std::size_t t) { return Datum(c.tests[t].area, Quantity::Rate); })});
    s.add(Value{"se_delong", "", both([&](std::size_t t) {
                    return numberOr(c.tests[t].seDeLong, Quantity::Rate, kDeLongNotDefined);
                })});
    s.add(Value{"ci95_delong", "", both([&](std::size_t t) {
                    return intervalOr(c.ci[t], c.tests[t].seDeLong ? kIntervalNotDefined
                                                                   : kDeLongNotDefined);
                })});
    // People read each test's area and SE on lines of their own, named after the test.
    for (std::size_t t = 0; t < 2; ++t) {
        const AreaEstimate& test = c.tests[t];
        s.add(Value{"", "Area, " + names[t], Datum(test.area, Quantity::Rate)});
        s.add(Value{"", "SE (DeLong), " + names[t],
                    test.seDeLong ? withCi(*test.seDeLong, c.ci[t]) : kDeLongNotDefined});
    }
    // Covariance and correlation exist only for tests read on the same cases.
    if (c.paired) {
        s.add(Value{"covariance", "", numberOr(c.covariance, Quantity::Rate, kDeLongNotDefined)});
        s.add(Value{"correlation", "Correlation of the areas",
                    numberOr(c.correlation, Quantity::Rate,
                             c.covariance ? kIntervalNotDefined : kDeLongNotDefined)});
    }
    // The reason that stands in for a missing interval, z or p: an undefined interval when the
    // difference has an SE, and DeLong's undefined SE otherwise.
    const char* noTest = c.seDifference ? kIntervalNotDefined : kDeLongNotDefined;
    const std::string noTestText = std::string("no test: ") + noTestReason(c);
    s.add(Value{"difference", "Difference (" + names[0] + " less " + names[1] + ")",
                Datum(c.difference, Quantity::Rate)});
    s.add(Value{"se_difference", "SE of the difference",
                numberOr(c.seDifference, Quantity::Rate, kDeLongNotDefined),
                c.seDifference ? std::optional(withCi(*c.seDifference, c.ciDifference))
                               : std::nullopt});
    s.add(Value{"ci95_difference", "", intervalOr(c.ciDifference, noTest)});
    // With degrees of freedom the statistic is keyed and labelled t, and df is added as its own
    // value. Without a z, people read "no test:" followed by the reason.
    const std::string statistic =
        c.degreesOfFreedom ? "t (" + formatPicture(*c.degreesOfFreedom, "#0.0") + " df)" : "z";
    // Read against t, the statistic is named t with its degrees of freedom beside it.
    s.add(Value{c.degreesOfFreedom ? "t" : "z", statistic,
                numberOr(c.z, Quantity::Statistic, noTest),
                c.z ? std::nullopt : std::optional(noTestText)});
    if (c.degreesOfFreedom) s.add(Value{"df", "", Datum(*c.degreesOfFreedom, Quantity::Units)});
    s.add(Value{"p", "p", numberOr(c.p, Quantity::P, noTest),
                c.p ? std::nullopt : std::optional(noTestText)});
    s.add(Note{comparisonSentence(c)});
    s.add(Bullets{Bullets::Kind::Warnings, "warnings", "Warnings", c.warnings});
    s.add(Bullets{Bullets::Kind::Methods, "methods", "Methods", comparisonMethodNotes(c)});
    return s;
}

std::string comparisonSentence(const AreaComparison& c) {
    std::string text = "The areas differ by " + readable(c.difference);
    // Without a p, the sentence gives the reason there is no test. With one, it reads the
    // difference's interval, which is taken to be present whenever p is.
    if (!c.p) return text + "; there is no test, as " + noTestReason(c) + ".";
    return text + ", 95% CI " + readable(c.ciDifference->low) + " to " +
           readable(c.ciDifference->high) + ", p " + quantityText(*c.p, Quantity::P) + ".";
}

std::string comparisonText(const AreaComparison& c, const TestNames& names) {
    return documentText({comparisonSection(c, names)}, ReportFormat::Text);
}

std::string comparisonDelimited(const AreaComparison& c, char separator) {
    return documentText({comparisonSection(c, {})}, ReportFormat::Csv, separator);
}

std::string comparisonJson(const AreaComparison& c) {
    Section s = comparisonSection(c, {});
    // The JSON form drops the section's "comparison" key; the delimited form keeps it.
    s.key.clear();
    return documentText({s}, ReportFormat::Json);
}

} // namespace dalvira::core
