#include "core/report/report_format.h"

#include "core/report/method_notes.h"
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

constexpr const char* kLogitNotDefined = "not defined (the area is 0 or 1)";
constexpr const char* kRankTestNotDefined = "not defined (every case has the same rating)";
constexpr const char* kNoBestCut = "none (no cut does better than chance)";

std::string optionalInterval(const std::optional<Interval>& ci, bool fullPrecisionNumbers) {
    if (!ci) return "none";
    return fullPrecisionNumbers ? fullPrecision(ci->low) + " to " + fullPrecision(ci->high)
                                : readable(*ci);
}

std::string integers(const std::vector<std::int64_t>& values) {
    std::string out;
    for (std::int64_t v : values) {
        if (!out.empty()) out += ' ';
        out += integerText(v);
    }
    return out;
}

// --- JSON -----------------------------------------------------------------------------------

template <typename T, typename F> std::string jsonList(const std::vector<T>& values, F item) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i ? ", " : "") + item(values[i]);
    return out + "]";
}

// Writes "key": value pairs one to a line at the given indent.
class JsonObject {
public:
    explicit JsonObject(std::string indent) : indent_(std::move(indent)) {}
    void add(const char* key, const std::string& value) {
        body_ += (body_.empty() ? "" : ",\n") + indent_ + "  " + jsonString(key) + ": " + value;
    }
    std::string text() const { return "{\n" + body_ + "\n" + indent_ + "}"; }

private:
    std::string indent_;
    std::string body_;
};

// --- One table of fields for the CSV and JSON forms ----------------------------------------------

// One value of the report under its key, as both machine forms give it. A value that is not
// defined is null in JSON and reads `missing` in CSV (in the per-cut-score table it fills its
// `width` cells). A field with members is a group: an object in JSON, keys prefixed with the
// group's key in CSV. The cut-score table marks where JSON places it; CSV writes it last.
struct Field {
    using Value = std::variant<std::string, double, std::int64_t, std::vector<std::int64_t>,
                               std::vector<double>, Interval, Ratio, std::vector<std::string>>;
    Field(std::string key, std::optional<Value> value, std::string missing = {}, int width = 1)
        : key(std::move(key)), value(std::move(value)), missing(std::move(missing)), width(width) {}

    std::string key;
    std::optional<Value> value;
    std::string missing;
    int width = 1;
    std::vector<Field> members;
    bool cutTable = false;
};

Field number(const char* key, const std::optional<double>& value, const char* missing) {
    return {key, value ? std::optional<Field::Value>(*value) : std::nullopt, missing};
}
Field interval(const char* key, const std::optional<Interval>& ci, const char* missing) {
    return {key, ci ? std::optional<Field::Value>(*ci) : std::nullopt, missing, 2};
}
Field text(const char* key, const std::optional<std::string>& value, const char* missing) {
    return {key, value ? std::optional<Field::Value>(*value) : std::nullopt, missing};
}
Field value(const char* key, Field::Value v) {
    const int width = std::holds_alternative<Interval>(v) ? 2 : 1;
    return {key, std::move(v), {}, width};
}

std::vector<Field> cutScoreFields(const CutScoreRow& row) {
    return {value("cut", std::int64_t{row.cut}),
            value("sensitivity", row.sensitivity),
            value("sensitivity_ci95", row.sensitivityCi),
            value("specificity", row.specificity),
            value("specificity_ci95", row.specificityCi),
            value("lr_positive", row.lrPositive),
            interval("lr_positive_ci95", row.lrPositiveCi, "none"),
            value("lr_negative", row.lrNegative),
            interval("lr_negative_ci95", row.lrNegativeCi, "none"),
            value("youden", row.youden)};
}

Field binormalField(const AnalysisReport& r) {
    Field group{"binormal", std::nullopt};
    if (const auto& fit = r.binormal.fit) {
        group.members = {value("a", fit->a),
                         value("b", fit->b),
                         value("thresholds", fit->thresholds),
                         value("az", fit->az),
                         value("se_az", fit->seAz),
                         interval("ci95_az", r.ciAz, kIntervalNotDefined),
                         value("chi_square", fit->chiSquare),
                         value("df", std::int64_t{fit->degreesOfFreedom}),
                         value("chi_square_categories", std::int64_t{fit->chiSquareCategories}),
                         number("p_fit", fit->pFit, "no test")};
    } else {
        group.members = {value("error", r.binormal.error)};
    }
    return group;
}

std::vector<Field> reportFields(const AnalysisReport& r) {
    const auto& rank = r.mannWhitney;
    const char* deLongMissing = r.seDeLong ? kIntervalNotDefined : kDeLongNotDefined;
    Field cuts{"cut_scores", std::nullopt};
    cuts.cutTable = true;
    return {
        value("title", r.title),
        value("normal", r.normal),
        value("abnormal", r.abnormal),
        value("area", r.area),
        value("se_hanley_mcneil", r.seHanleyMcNeil),
        interval("ci95_hanley_mcneil", r.ciHanleyMcNeil, kIntervalNotDefined),
        number("z", r.z, kIntervalNotDefined),
        number("se_delong", r.seDeLong, kDeLongNotDefined),
        interval("ci95_delong", r.ciDeLong, deLongMissing),
        interval("ci95_delong_logit", r.ciDeLongLogit,
                 r.seDeLong ? kLogitNotDefined : kDeLongNotDefined),
        number("mann_whitney_z", rank ? std::optional(rank->z) : std::nullopt, kRankTestNotDefined),
        number("mann_whitney_p", rank ? std::optional(rank->p) : std::nullopt, kRankTestNotDefined),
        text("mann_whitney_p_method", rank ? std::optional(rankTestMethod(*rank)) : std::nullopt,
             kRankTestNotDefined),
        cuts,
        r.bestCutYouden ? value("best_cut_youden", std::int64_t{r.bestCutYouden})
                        : Field{"best_cut_youden", std::nullopt, "none"},
        binormalField(r),
        value("warnings", r.warnings),
        value("methods", tableMethodNotes())};
}

template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

// A field's value as CSV cells; not defined, one cell saying why, or in a table `width` cells.
void appendCells(std::vector<std::string>& cells, const Field& field, bool inTable) {
    if (!field.value) {
        cells.insert(cells.end(), inTable ? field.width : 1, field.missing);
        return;
    }
    std::visit(Overloaded{
                   [&](const std::string& s) { cells.push_back(s); },
                   [&](double v) { cells.push_back(fullPrecision(v)); },
                   [&](std::int64_t v) { cells.push_back(integerText(v)); },
                   [&](const std::vector<std::int64_t>& vs) {
                       for (std::int64_t v : vs)
                           cells.push_back(integerText(v));
                   },
                   [&](const std::vector<double>& vs) {
                       for (double v : vs)
                           cells.push_back(fullPrecision(v));
                   },
                   [&](const Interval& ci) {
                       cells.push_back(fullPrecision(ci.low));
                       cells.push_back(fullPrecision(ci.high));
                   },
                   [&](const Ratio& ratio) { cells.push_back(ratioText(ratio, true)); },
                   [&](const std::vector<std::string>& texts) {
                       cells.insert(cells.end(), texts.begin(), texts.end());
                   },
               },
               *field.value);
}

std::string jsonValue(const Field& field) {
    if (!field.value) return "null";
    return std::visit(Overloaded{
                          [](const std::string& s) { return jsonString(s); },
                          [](double v) { return jsonNumber(v); },
                          [](std::int64_t v) { return integerText(v); },
                          [](const std::vector<std::int64_t>& vs) {
                              return jsonList(vs, [](std::int64_t v) { return integerText(v); });
                          },
                          [](const std::vector<double>& vs) {
                              return jsonList(vs, [](double v) { return jsonNumber(v); });
                          },
                          [](const Interval& ci) { return jsonInterval(ci); },
                          [](const Ratio& ratio) { return jsonRatio(ratio); },
                          [](const std::vector<std::string>& texts) {
                              return jsonList(texts,
                                              [](const std::string& t) { return jsonString(t); });
                          },
                      },
                      *field.value);
}

} // namespace

std::string rankTestMethod(const RankTest& test) {
    return test.exact ? "exact" : "normal approximation with tie correction";
}

std::string readable(double value) {
    return formatPicture(value, ".0000");
}

std::string readable(const Interval& interval) {
    return readable(interval.low) + " to " + readable(interval.high);
}

std::vector<ReportLine> summaryLines(const AnalysisReport& r) {
    const auto withCi = [](double se, const std::optional<Interval>& ci) {
        return readable(se) + "   95% CI " + (ci ? readable(*ci) + " (Wald)" : kIntervalNotDefined);
    };
    std::vector<ReportLine> lines;
    lines.push_back({"Normal counts", integers(r.normal)});
    lines.push_back({"Abnormal counts", integers(r.abnormal)});
    lines.push_back({"Area (trapezoidal)", readable(r.area)});
    lines.push_back({"SE (Hanley-McNeil)", withCi(r.seHanleyMcNeil, r.ciHanleyMcNeil)});
    lines.push_back(
        {"z (Hanley-McNeil SE)", r.z ? formatPicture(*r.z, "#0.000") : kIntervalNotDefined});
    lines.push_back(
        {"SE (DeLong)", r.seDeLong ? withCi(*r.seDeLong, r.ciDeLong) : kDeLongNotDefined});
    lines.push_back({"95% CI (DeLong, logit)", r.ciDeLongLogit ? readable(*r.ciDeLongLogit)
                                               : r.seDeLong    ? kLogitNotDefined
                                                               : kDeLongNotDefined});
    const auto& rank = r.mannWhitney;
    lines.push_back(
        {"Mann-Whitney z", rank ? formatPicture(rank->z, "#0.000") : kRankTestNotDefined});
    lines.push_back(
        {"Mann-Whitney p",
         rank ? reportPText(rank->p) + " (" + rankTestMethod(*rank) + ")" : kRankTestNotDefined});
    lines.push_back({"Best cut score (Youden's J)",
                     r.bestCutYouden ? integerText(r.bestCutYouden) : kNoBestCut});
    return lines;
}

std::vector<ReportLine> binormalLines(const AnalysisReport& r) {
    if (!r.binormal.fit) return {{"Binormal fit", r.binormal.error}};
    const BinormalFit& fit = *r.binormal.fit;
    std::string thresholds;
    for (double t : fit.thresholds) {
        if (!thresholds.empty()) thresholds += ' ';
        thresholds += readable(t);
    }
    std::vector<ReportLine> lines;
    lines.push_back({"a", readable(fit.a)});
    lines.push_back({"b", readable(fit.b)});
    lines.push_back({"Thresholds", thresholds});
    lines.push_back({"Az", readable(fit.az)});
    lines.push_back({"SE (Az)", readable(fit.seAz) + "   95% CI " +
                                    (r.ciAz ? readable(*r.ciAz) : kIntervalNotDefined)});
    if (fit.pFit)
        lines.push_back(
            {"Chi-square",
             readable(fit.chiSquare) + " on " + integerText(fit.degreesOfFreedom) + " df, p " +
                 reportPText(*fit.pFit) +
                 (fit.chiSquareCategories < fit.categories ? " (categories pooled)" : "")});
    else
        lines.push_back({"Chi-square", fit.chiSquareCategories < fit.categories
                                           ? "no test: pooled to three categories, which leave "
                                             "no degrees of freedom"
                                           : "no test: three categories leave no degrees of "
                                             "freedom"});
    return lines;
}

std::vector<std::string> cutScoreHeader() {
    return {"Cut",          "Sensitivity", "95% CI (exact)", "Specificity", "95% CI (exact)", "LR+",
            "95% CI (log)", "LR-",         "95% CI (log)",   "Youden's J"};
}

std::vector<std::vector<std::string>> cutScoreRows(const AnalysisReport& r) {
    std::vector<std::vector<std::string>> rows;
    for (const CutScoreRow& row : r.cutScores)
        rows.push_back({integerText(row.cut) + (row.cut == r.bestCutYouden ? " *" : ""),
                        readable(row.sensitivity), readable(row.sensitivityCi),
                        readable(row.specificity), readable(row.specificityCi),
                        ratioText(row.lrPositive, false), optionalInterval(row.lrPositiveCi, false),
                        ratioText(row.lrNegative, false), optionalInterval(row.lrNegativeCi, false),
                        readable(row.youden)});
    return rows;
}

std::string reportText(const AnalysisReport& r) {
    std::string out = "ROC analysis" + (r.title.empty() ? "" : ": " + plainText(r.title)) + "\n\n";
    out += alignedLines(summaryLines(r));
    if (!r.warnings.empty()) {
        out += "\nWarnings\n";
        for (const std::string& warning : r.warnings)
            out += "- " + warning + "\n";
    }

    out += "\nBy cut score (positive when rated in this category or higher; * best J;\n"
           "exact intervals are Clopper-Pearson, log intervals by the log method)\n";
    out += alignedTable(cutScoreHeader(), cutScoreRows(r));

    out += "\nBinormal fit (maximum likelihood)\n";
    out += alignedLines(binormalLines(r));
    return out + methodsText(tableMethodNotes());
}

std::string methodsText(const std::vector<std::string>& notes) {
    std::string out = "\nMethods\n";
    for (const std::string& note : notes)
        out += "- " + note + "\n";
    return out;
}

std::vector<std::vector<std::string>> reportCells(const AnalysisReport& r) {
    using Row = std::vector<std::string>;
    std::vector<Row> cells;
    const auto addRow = [&cells](const Field& field, const std::string& prefix) {
        Row row{prefix + field.key};
        appendCells(row, field, false);
        cells.push_back(std::move(row));
    };
    for (const Field& field : reportFields(r)) {
        if (field.cutTable) continue; // last, below the values
        if (field.members.empty()) addRow(field, "");
        for (const Field& member : field.members)
            addRow(member, field.key + "_");
    }
    cells.push_back({});
    Row header;
    for (const Field& field : cutScoreFields(CutScoreRow{})) {
        if (field.width == 1)
            header.push_back(field.key);
        else
            header.insert(header.end(), {field.key + "_low", field.key + "_high"});
    }
    cells.push_back(header);
    for (const CutScoreRow& row : r.cutScores) {
        Row line;
        for (const Field& field : cutScoreFields(row))
            appendCells(line, field, true);
        cells.push_back(std::move(line));
    }
    return cells;
}

std::string reportDelimited(const AnalysisReport& report, char separator) {
    std::string out;
    for (const auto& row : reportCells(report))
        out += delimitedLine(row, separator);
    return out;
}

std::string reportJson(const AnalysisReport& r) {
    const auto object = [](const std::vector<Field>& fields, const std::string& indent) {
        JsonObject json(indent);
        for (const Field& field : fields)
            json.add(field.key.c_str(), jsonValue(field));
        return json.text();
    };
    JsonObject top("");
    for (const Field& field : reportFields(r)) {
        if (field.cutTable) {
            std::string cuts = "[";
            for (std::size_t i = 0; i < r.cutScores.size(); ++i)
                cuts += (i ? ",\n    " : "\n    ") + object(cutScoreFields(r.cutScores[i]), "    ");
            top.add("cut_scores", cuts + "\n  ]");
        } else {
            top.add(field.key.c_str(),
                    field.members.empty() ? jsonValue(field) : object(field.members, "  "));
        }
    }
    return top.text() + "\n";
}

} // namespace dalvira::core
