#include "core/report/score_report_format.h"

#include "core/report/method_notes.h"
#include "core/report/report_writing.h"
#include "core/text/number_text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace dalvira::core {
namespace {

using Cells = std::vector<std::string>;

constexpr const char* kNotReached = "not reached";
constexpr const char* kNoBestThreshold = "none (no threshold does better than chance)";
constexpr const char* kLogitNotDefined = "not defined (the area is 0 or 1)";
constexpr const char* kRankTestNotDefined = "not defined (every case has the same score)";

std::string unitsText(double score) {
    return fullPrecision(score);
}

std::string zText(double z) {
    return formatPicture(z, "#0.000");
}

std::string withCi(double se, const std::optional<Interval>& ci) {
    return readable(se) + "   95% CI " + (ci ? readable(*ci) : kIntervalNotDefined);
}

// --- JSON ------------------------------------------------------------------------------------

std::string jsonIndex(const ScoreAnalysis& a, const std::optional<std::size_t>& index) {
    return index ? jsonNumber(a.thresholds[*index]) : "null";
}

// Writes "key": value members, one to a line, `indent` + 2 spaces in.
class JsonMembers {
public:
    JsonMembers(std::ostream& out, int indent)
        : out_(out), indent_(static_cast<std::size_t>(std::max(indent, 0)), ' ') {
        out_ << '{';
    }
    std::ostream& key(const char* name) {
        out_ << (first_ ? "\n" : ",\n") << indent_ << "  " << jsonString(name) << ": ";
        first_ = false;
        return out_;
    }
    void add(const char* name, const std::string& value) { key(name) << value; }
    void close() { out_ << '\n' << indent_ << '}'; }
    const std::string& indent() const { return indent_; }

private:
    std::ostream& out_;
    std::string indent_;
    bool first_ = true;
};

// --- The ungrouped analysis ------------------------------------------------------------------

// The rows at a few indices, found in one walk.
std::map<std::size_t, ThresholdRow> rowsAt(const ScoreAnalysis& a,
                                           std::vector<std::size_t> indices) {
    std::sort(indices.begin(), indices.end());
    ThresholdWalk walk(a);
    std::map<std::size_t, ThresholdRow> rows;
    for (std::size_t i : indices)
        rows.emplace(i, walk.row(i));
    return rows;
}

std::vector<std::size_t> levelIndices(const ScoreAnalysis& a) {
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
    const ThresholdRow& row = rows.at(*index);
    return unitsText(row.threshold) + "   (sensitivity " + readable(row.sensitivity) +
           ", specificity " + readable(row.specificity) + ")";
}

Cells cellsOf(const ThresholdRow& row) {
    Cells cells{unitsText(row.threshold),
                fullPrecision(row.sensitivity),
                fullPrecision(row.sensitivityCi.low),
                fullPrecision(row.sensitivityCi.high),
                fullPrecision(row.specificity),
                fullPrecision(row.specificityCi.low),
                fullPrecision(row.specificityCi.high)};
    for (const auto& [ratio, ci] : {std::pair{&row.lrPositive, &row.lrPositiveCi},
                                    std::pair{&row.lrNegative, &row.lrNegativeCi}}) {
        cells.push_back(ratioText(*ratio, true));
        if (*ci)
            cells.insert(cells.end(), {fullPrecision((*ci)->low), fullPrecision((*ci)->high)});
        else
            cells.insert(cells.end(), {"none", "none"});
    }
    cells.push_back(fullPrecision(row.youden));
    return cells;
}

std::string jsonOf(const ThresholdRow& row) {
    return "{\"threshold\": " + jsonNumber(row.threshold) +
           ", \"sensitivity\": " + jsonNumber(row.sensitivity) +
           ", \"sensitivity_ci95\": " + jsonInterval(row.sensitivityCi) +
           ", \"specificity\": " + jsonNumber(row.specificity) +
           ", \"specificity_ci95\": " + jsonInterval(row.specificityCi) +
           ", \"lr_positive\": " + jsonRatio(row.lrPositive) +
           ", \"lr_positive_ci95\": " + jsonInterval(row.lrPositiveCi) +
           ", \"lr_negative\": " + jsonRatio(row.lrNegative) +
           ", \"lr_negative_ci95\": " + jsonInterval(row.lrNegativeCi) +
           ", \"youden\": " + jsonNumber(row.youden) + "}";
}

std::string optionalInterval(const std::optional<Interval>& ci) {
    return ci ? readable(*ci) : "none";
}

std::string rankZText(const std::optional<RankTest>& rank) {
    return rank ? zText(rank->z) : kRankTestNotDefined;
}

std::string rankPText(const std::optional<RankTest>& rank) {
    return rank ? reportPText(rank->p) + " (" + rankTestMethod(*rank) + ")" : kRankTestNotDefined;
}

const char* logitMissing(const ScoreAnalysis& a) {
    return a.seDeLong ? kLogitNotDefined : kDeLongNotDefined;
}

// The name/value cells of the analysis in full precision, the JSON keys as names.
std::vector<Cells> summaryCells(const ScoreAnalysis& a) {
    const auto interval = [](const char* key, const std::optional<Interval>& ci,
                             const char* missing) {
        return ci ? Cells{key, fullPrecision(ci->low), fullPrecision(ci->high)}
                  : Cells{key, missing};
    };
    const auto& rank = a.mannWhitney;
    std::vector<Cells> cells;
    cells.push_back({"n_normal", integerText(a.nNormal)});
    cells.push_back({"n_abnormal", integerText(a.nAbnormal)});
    cells.push_back({"higher_is_abnormal", a.higherIsAbnormal ? "true" : "false"});
    cells.push_back({"area", fullPrecision(a.area)});
    cells.push_back({"se_hanley_mcneil", fullPrecision(a.seHanleyMcNeil)});
    cells.push_back(interval("ci95_hanley_mcneil", a.ciHanleyMcNeil, kIntervalNotDefined));
    cells.push_back({"z", a.z ? fullPrecision(*a.z) : kIntervalNotDefined});
    cells.push_back({"se_delong", a.seDeLong ? fullPrecision(*a.seDeLong) : kDeLongNotDefined});
    cells.push_back(
        interval("ci95_delong", a.ciDeLong, a.seDeLong ? kIntervalNotDefined : kDeLongNotDefined));
    cells.push_back(interval("ci95_delong_logit", a.ciDeLongLogit, logitMissing(a)));
    cells.push_back({"mann_whitney_z", rank ? fullPrecision(rank->z) : kRankTestNotDefined});
    cells.push_back({"mann_whitney_p", rank ? fullPrecision(rank->p) : kRankTestNotDefined});
    cells.push_back({"mann_whitney_p_method", rank ? rankTestMethod(*rank) : kRankTestNotDefined});
    const auto best = a.bestThresholdYouden();
    cells.push_back({"best_threshold_youden", best ? unitsText(*best) : "none"});
    for (std::size_t l = 0; l < kRateLevels.size(); ++l) {
        const std::string level = fullPrecision(kRateLevels[l].value());
        const auto& sens = a.atSensitivity[l];
        const auto& specificity = a.atSpecificity[l];
        cells.push_back({"threshold_for_sensitivity_" + level,
                         sens ? unitsText(a.thresholds[*sens]) : kNotReached});
        cells.push_back({"threshold_for_specificity_" + level,
                         specificity ? unitsText(a.thresholds[*specificity]) : kNotReached});
    }
    Cells warnings{"warnings"};
    warnings.insert(warnings.end(), a.warnings.begin(), a.warnings.end());
    cells.push_back(std::move(warnings));
    Cells methods{"methods"};
    for (std::string& note : scoreMethodNotes())
        methods.push_back(std::move(note));
    cells.push_back(std::move(methods));
    return cells;
}

std::string jsonStrings(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i)
        out += (i ? ", " : "") + jsonString(texts[i]);
    return out + "]";
}

// The thresholds for the fixed levels as JSON: [{"level": 0.8, "threshold": 4}, ...].
std::string jsonLevels(const ScoreAnalysis& a,
                       const std::array<std::optional<std::size_t>, kRateLevels.size()>& at) {
    std::string out = "[";
    for (std::size_t l = 0; l < kRateLevels.size(); ++l)
        out += std::string(l ? ", " : "") + "{\"level\": " + jsonNumber(kRateLevels[l].value()) +
               ", \"threshold\": " + jsonIndex(a, at[l]) + "}";
    return out + "]";
}

// --- The comparison --------------------------------------------------------------------------

// Why a comparison has no z: its SE is 0 or one of the areas has none.
const char* noTestReason(const AreaComparison& c) {
    return c.seDifference ? "the SE of the difference is 0"
                          : "DeLong's SE is not defined (a group holds a single case)";
}

std::string pair(const std::string& first, const std::string& second) {
    return "[" + first + ", " + second + "]";
}

} // namespace

std::vector<ReportLine> scoreSummaryLines(const ScoreAnalysis& a) {
    std::vector<std::size_t> wanted = levelIndices(a);
    if (a.bestYouden) wanted.push_back(*a.bestYouden);
    const auto rows = rowsAt(a, wanted);
    std::vector<ReportLine> lines;
    lines.push_back({"Cases", integerText(a.nNormal) + " normal, " + integerText(a.nAbnormal) +
                                  " abnormal, " +
                                  integerText(static_cast<std::int64_t>(a.thresholds.size())) +
                                  " distinct scores"});
    lines.push_back({"Area (Mann-Whitney)", readable(a.area)});
    lines.push_back({"SE (Hanley-McNeil)", withCi(a.seHanleyMcNeil, a.ciHanleyMcNeil)});
    lines.push_back({"z (Hanley-McNeil SE)", a.z ? zText(*a.z) : kIntervalNotDefined});
    lines.push_back(
        {"SE (DeLong)", a.seDeLong ? withCi(*a.seDeLong, a.ciDeLong) : kDeLongNotDefined});
    lines.push_back(
        {"95% CI (DeLong, logit)", a.ciDeLongLogit ? readable(*a.ciDeLongLogit) : logitMissing(a)});
    lines.push_back({"Mann-Whitney z", rankZText(a.mannWhitney)});
    lines.push_back({"Mann-Whitney p", rankPText(a.mannWhitney)});
    std::string best = kNoBestThreshold;
    if (a.bestYouden) {
        const ThresholdRow& row = rows.at(*a.bestYouden);
        best = unitsText(row.threshold) + "   (J " + readable(row.youden) + ", sensitivity " +
               readable(row.sensitivity) + ", specificity " + readable(row.specificity) + ")";
    }
    lines.push_back({"Best threshold (Youden's J)", best});
    for (std::size_t l = 0; l < kRateLevels.size(); ++l)
        lines.push_back(
            {"Threshold for sensitivity " + formatPicture(kRateLevels[l].value(), ".00"),
             levelText(a.atSensitivity[l], rows)});
    for (std::size_t l = 0; l < kRateLevels.size(); ++l)
        lines.push_back(
            {"Threshold for specificity " + formatPicture(kRateLevels[l].value(), ".00"),
             levelText(a.atSpecificity[l], rows)});
    return lines;
}

std::vector<std::size_t> readableThresholds(const ScoreAnalysis& a, std::size_t most) {
    const std::size_t count = a.thresholds.size();
    std::vector<std::size_t> indices;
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
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

std::vector<std::string> thresholdHeader() {
    return {"Threshold", "Sensitivity",  "95% CI", "Specificity",  "95% CI",
            "LR+",       "95% CI (log)", "LR-",    "95% CI (log)", "Youden's J"};
}

std::vector<std::vector<std::string>> thresholdRows(const ScoreAnalysis& a,
                                                    const std::vector<std::size_t>& indices) {
    ThresholdWalk walk(a);
    std::vector<Cells> rows;
    for (std::size_t i : indices) {
        const ThresholdRow row = walk.row(i);
        rows.push_back({unitsText(row.threshold) + (i == a.bestYouden ? " *" : ""),
                        readable(row.sensitivity), readable(row.sensitivityCi),
                        readable(row.specificity), readable(row.specificityCi),
                        ratioText(row.lrPositive, false), optionalInterval(row.lrPositiveCi),
                        ratioText(row.lrNegative, false), optionalInterval(row.lrNegativeCi),
                        readable(row.youden)});
    }
    return rows;
}

std::string scoreReportText(const ScoreAnalysis& a) {
    std::string out =
        "ROC analysis of the scores, ungrouped\n\n" + alignedLines(scoreSummaryLines(a));
    if (!a.warnings.empty()) {
        out += "\nWarnings\n";
        for (const std::string& warning : a.warnings)
            out += "- " + warning + "\n";
    }
    const std::vector<std::size_t> shown = readableThresholds(a);
    out += std::string("\nBy threshold (positive at a score of the threshold or ") +
           (a.higherIsAbnormal ? "above" : "below") + "; * best J";
    if (shown.size() < a.thresholds.size())
        out += "; " + integerText(static_cast<std::int64_t>(shown.size())) + " of " +
               integerText(static_cast<std::int64_t>(a.thresholds.size())) + " thresholds";
    out += ";\nexact intervals are Clopper-Pearson, log intervals by the log method)\n";
    out += alignedTable(thresholdHeader(), thresholdRows(a, shown));
    return out + methodsText(scoreMethodNotes());
}

void writeScoreDelimited(std::ostream& out, const ScoreAnalysis& a, char separator) {
    for (const Cells& cells : summaryCells(a))
        out << delimitedLine(cells, separator);
    out << '\n'
        << delimitedLine({"threshold", "sensitivity", "sensitivity_ci95_low",
                          "sensitivity_ci95_high", "specificity", "specificity_ci95_low",
                          "specificity_ci95_high", "lr_positive", "lr_positive_ci95_low",
                          "lr_positive_ci95_high", "lr_negative", "lr_negative_ci95_low",
                          "lr_negative_ci95_high", "youden"},
                         separator);
    ThresholdWalk walk(a);
    for (std::size_t i = 0; i < a.thresholds.size(); ++i)
        out << delimitedLine(cellsOf(walk.row(i)), separator);
}

std::string scoreReportDelimited(const ScoreAnalysis& a, char separator) {
    std::ostringstream out;
    writeScoreDelimited(out, a, separator);
    return out.str();
}

void writeScoreJson(std::ostream& out, const ScoreAnalysis& a, int indent,
                    const JsonMembersFirst& first) {
    const auto& rank = a.mannWhitney;
    JsonMembers json(out, indent);
    for (const auto& [key, value] : first)
        json.add(key.c_str(), value);
    json.add("n_normal", integerText(a.nNormal));
    json.add("n_abnormal", integerText(a.nAbnormal));
    json.add("higher_is_abnormal", a.higherIsAbnormal ? "true" : "false");
    json.add("area", jsonNumber(a.area));
    json.add("se_hanley_mcneil", jsonNumber(a.seHanleyMcNeil));
    json.add("ci95_hanley_mcneil", jsonInterval(a.ciHanleyMcNeil));
    json.add("z", jsonNumber(a.z));
    json.add("se_delong", jsonNumber(a.seDeLong));
    json.add("ci95_delong", jsonInterval(a.ciDeLong));
    json.add("ci95_delong_logit", jsonInterval(a.ciDeLongLogit));
    json.add("mann_whitney_z", rank ? jsonNumber(rank->z) : "null");
    json.add("mann_whitney_p", rank ? jsonNumber(rank->p) : "null");
    json.add("mann_whitney_p_method", rank ? jsonString(rankTestMethod(*rank)) : "null");
    json.add("best_threshold_youden", jsonNumber(a.bestThresholdYouden()));
    json.add("thresholds_for_sensitivity", jsonLevels(a, a.atSensitivity));
    json.add("thresholds_for_specificity", jsonLevels(a, a.atSpecificity));
    json.add("warnings", jsonStrings(a.warnings));
    json.add("methods", jsonStrings(scoreMethodNotes()));
    std::ostream& rows = json.key("thresholds");
    rows << '[';
    ThresholdWalk walk(a);
    for (std::size_t i = 0; i < a.thresholds.size(); ++i)
        rows << (i ? ",\n" : "\n") << json.indent() << "    " << jsonOf(walk.row(i));
    rows << '\n' << json.indent() << "  ]";
    json.close();
}

std::string scoreReportJson(const ScoreAnalysis& a, int indent) {
    std::ostringstream out;
    writeScoreJson(out, a, indent);
    return out.str();
}

std::vector<ReportLine> comparisonLines(const AreaComparison& c, const TestNames& names) {
    std::vector<ReportLine> lines;
    lines.push_back({"Design", c.paired ? "paired (both tests read on the same cases)"
                                        : "unpaired (independent samples)"});
    for (std::size_t t = 0; t < 2; ++t) {
        const AreaEstimate& test = c.tests[t];
        lines.push_back({"Area, " + names[t], readable(test.area)});
        lines.push_back({"SE (DeLong), " + names[t],
                         test.seDeLong ? withCi(*test.seDeLong, c.ci[t]) : kDeLongNotDefined});
    }
    if (c.paired)
        lines.push_back(
            {"Correlation of the areas",
             c.correlation ? readable(*c.correlation)
                           : std::string(c.covariance ? kIntervalNotDefined : kDeLongNotDefined)});
    lines.push_back(
        {"Difference (" + names[0] + " less " + names[1] + ")", readable(c.difference)});
    lines.push_back({"SE of the difference",
                     c.seDifference ? withCi(*c.seDifference, c.ciDifference) : kDeLongNotDefined});
    const std::string statistic =
        c.degreesOfFreedom ? "t (" + formatPicture(*c.degreesOfFreedom, "#0.0") + " df)" : "z";
    lines.push_back({statistic, c.z ? zText(*c.z) : std::string("no test: ") + noTestReason(c)});
    lines.push_back({"p", c.p ? reportPText(*c.p) : std::string("no test: ") + noTestReason(c)});
    return lines;
}

std::string comparisonSentence(const AreaComparison& c) {
    std::string text = "The areas differ by " + readable(c.difference);
    if (!c.p) return text + "; there is no test, as " + noTestReason(c) + ".";
    return text + ", 95% CI " + readable(c.ciDifference->low) + " to " +
           readable(c.ciDifference->high) + ", p " + reportPText(*c.p) + ".";
}

std::string comparisonText(const AreaComparison& c, const TestNames& names) {
    std::string out = "Comparison of two ROC areas\n\n" + alignedLines(comparisonLines(c, names)) +
                      "\n" + comparisonSentence(c) + "\n";
    if (!c.warnings.empty()) {
        out += "\nWarnings\n";
        for (const std::string& warning : c.warnings)
            out += "- " + warning + "\n";
    }
    return out + methodsText(comparisonMethodNotes(c));
}

std::vector<std::vector<std::string>> comparisonCells(const AreaComparison& c) {
    const auto optional = [](const std::optional<double>& v, const char* missing) {
        return v ? fullPrecision(*v) : std::string(missing);
    };
    const char* noTest = c.seDifference ? kIntervalNotDefined : kDeLongNotDefined;
    std::vector<Cells> cells;
    cells.push_back({"paired", c.paired ? "true" : "false"});
    cells.push_back({"area", fullPrecision(c.tests[0].area), fullPrecision(c.tests[1].area)});
    cells.push_back({"se_delong", optional(c.tests[0].seDeLong, kDeLongNotDefined),
                     optional(c.tests[1].seDeLong, kDeLongNotDefined)});
    if (c.paired) {
        cells.push_back({"covariance", optional(c.covariance, kDeLongNotDefined)});
        cells.push_back({"correlation", optional(c.correlation, c.covariance ? kIntervalNotDefined
                                                                             : kDeLongNotDefined)});
    }
    cells.push_back({"difference", fullPrecision(c.difference)});
    cells.push_back({"se_difference", optional(c.seDifference, kDeLongNotDefined)});
    if (c.ciDifference)
        cells.push_back({"ci95_difference", fullPrecision(c.ciDifference->low),
                         fullPrecision(c.ciDifference->high)});
    else
        cells.push_back({"ci95_difference", noTest});
    cells.push_back({"z", optional(c.z, noTest)});
    cells.push_back({"p", optional(c.p, noTest)});
    cells.push_back({"degrees_of_freedom", optional(c.degreesOfFreedom, "normal")});
    Cells warnings{"warnings"};
    warnings.insert(warnings.end(), c.warnings.begin(), c.warnings.end());
    cells.push_back(std::move(warnings));
    Cells methods{"methods"};
    for (std::string& note : comparisonMethodNotes(c))
        methods.push_back(std::move(note));
    cells.push_back(std::move(methods));
    return cells;
}

std::string comparisonDelimited(const AreaComparison& c, char separator) {
    std::string out;
    for (const Cells& cells : comparisonCells(c))
        out += delimitedLine(cells, separator);
    return out;
}

std::string comparisonJson(const AreaComparison& c, int indent) {
    std::ostringstream out;
    JsonMembers json(out, indent);
    json.add("paired", c.paired ? "true" : "false");
    json.add("area", pair(jsonNumber(c.tests[0].area), jsonNumber(c.tests[1].area)));
    json.add("se_delong", pair(jsonNumber(c.tests[0].seDeLong), jsonNumber(c.tests[1].seDeLong)));
    json.add("ci95_delong", pair(jsonInterval(c.ci[0]), jsonInterval(c.ci[1])));
    if (c.paired) {
        json.add("covariance", jsonNumber(c.covariance));
        json.add("correlation", jsonNumber(c.correlation));
    }
    json.add("difference", jsonNumber(c.difference));
    json.add("se_difference", jsonNumber(c.seDifference));
    json.add("ci95_difference", jsonInterval(c.ciDifference));
    json.add("z", jsonNumber(c.z));
    json.add("p", jsonNumber(c.p));
    json.add("degrees_of_freedom", jsonNumber(c.degreesOfFreedom));
    json.add("warnings", jsonStrings(c.warnings));
    json.add("methods", jsonStrings(comparisonMethodNotes(c)));
    json.close();
    return out.str();
}

} // namespace dalvira::core
