#include "report_format.h"

#include "number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace dalvira::core {
namespace {

constexpr const char* kDeLongNotDefined = "not defined (a group holds a single case)";

std::string ratioText(const Ratio& ratio, bool fullPrecisionNumbers) {
    switch (ratio.kind) {
    case Ratio::Kind::Infinite:
        return "infinite";
    case Ratio::Kind::Undefined:
        return "undefined";
    case Ratio::Kind::Finite:
        break;
    }
    return fullPrecisionNumbers ? fullPrecision(ratio.value) : readable(ratio.value);
}

std::string pText(double p) {
    return p < 0.0001 ? "< .0001" : formatPicture(std::min(p, 0.9999), ".0000");
}

std::string integers(const std::vector<std::int64_t>& values) {
    std::string out;
    for (std::int64_t v : values) {
        if (!out.empty()) out += ' ';
        out += integerText(v);
    }
    return out;
}

std::string padRight(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

std::string padLeft(const std::string& s, std::size_t width) {
    return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

void appendLines(std::string& out, const std::vector<ReportLine>& lines) {
    std::size_t width = 0;
    for (const ReportLine& line : lines)
        width = std::max(width, line.label.size());
    for (const ReportLine& line : lines)
        out += padRight(line.label, width + 3) + line.value + "\n";
}

// --- JSON -----------------------------------------------------------------------------------

std::string jsonString(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string jsonNumber(double value) {
    return std::isfinite(value) ? fullPrecision(value) : "null";
}

std::string jsonNumber(const std::optional<double>& value) {
    return value ? jsonNumber(*value) : "null";
}

std::string jsonInterval(const std::optional<Interval>& ci) {
    if (!ci) return "null";
    std::string text = "[";
    text += jsonNumber(ci->low);
    text += ", ";
    text += jsonNumber(ci->high);
    text += ']';
    return text;
}

std::string jsonRatio(const Ratio& ratio) {
    return ratio.kind == Ratio::Kind::Finite ? jsonNumber(ratio.value) : "null";
}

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

} // namespace

std::string fullPrecision(double value) {
    std::array<char, 64> buffer;
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return error == std::errc() ? std::string(buffer.data(), end) : std::string("nan");
}

std::string readable(double value) {
    return formatPicture(value, ".0000");
}

std::string readable(const Interval& interval) {
    return readable(interval.low) + " to " + readable(interval.high);
}

std::vector<ReportLine> summaryLines(const AnalysisReport& r) {
    const auto withCi = [](double se, const std::optional<Interval>& ci) {
        return readable(se) + "   95% CI " + (ci ? readable(*ci) : kIntervalNotDefined);
    };
    std::vector<ReportLine> lines;
    lines.push_back({"Normal counts", integers(r.normal)});
    lines.push_back({"Abnormal counts", integers(r.abnormal)});
    lines.push_back({"Area (trapezoidal)", readable(r.area)});
    lines.push_back({"SE (Hanley-McNeil)", withCi(r.seHanleyMcNeil, r.ciHanleyMcNeil)});
    lines.push_back({"z", r.z ? formatPicture(*r.z, "#0.000") : "not defined (the SE is 0)"});
    lines.push_back({"p", r.p ? pText(*r.p) : "not defined (the SE is 0)"});
    lines.push_back(
        {"SE (DeLong)", r.seDeLong ? withCi(*r.seDeLong, r.ciDeLong) : kDeLongNotDefined});
    lines.push_back({"Best cut score (Youden's J)", integerText(r.bestCutYouden)});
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
        lines.push_back({"Chi-square", readable(fit.chiSquare) + " on " +
                                           integerText(fit.degreesOfFreedom) + " df, p " +
                                           pText(*fit.pFit)});
    else
        lines.push_back({"Chi-square", "no test: three categories leave no degrees of freedom"});
    return lines;
}

std::vector<std::string> cutScoreHeader() {
    return {"Cut", "Sensitivity", "95% CI", "Specificity", "95% CI", "LR+", "LR-", "Youden's J"};
}

std::vector<std::vector<std::string>> cutScoreRows(const AnalysisReport& r) {
    std::vector<std::vector<std::string>> rows;
    for (const CutScoreRow& row : r.cutScores)
        rows.push_back({integerText(row.cut) + (row.cut == r.bestCutYouden ? " *" : ""),
                        readable(row.sensitivity), readable(row.sensitivityCi),
                        readable(row.specificity), readable(row.specificityCi),
                        ratioText(row.lrPositive, false), ratioText(row.lrNegative, false),
                        readable(row.youden)});
    return rows;
}

std::string reportText(const AnalysisReport& r) {
    std::string out = "ROC analysis" + (r.title.empty() ? "" : ": " + r.title) + "\n\n";
    appendLines(out, summaryLines(r));

    out += "\nBy cut score (positive when rated in this category or higher; * best J)\n";
    const std::vector<std::string> header = cutScoreHeader();
    const auto rows = cutScoreRows(r);
    std::vector<std::size_t> widths(header.size());
    for (std::size_t c = 0; c < header.size(); ++c) {
        widths[c] = header[c].size();
        for (const auto& row : rows)
            widths[c] = std::max(widths[c], row[c].size());
    }
    const auto line = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (std::size_t c = 0; c < cells.size(); ++c)
            text += (c ? "  " : "") +
                    (c == 0 ? padRight(cells[c], widths[c]) : padLeft(cells[c], widths[c]));
        return text + "\n";
    };
    out += line(header);
    for (const auto& row : rows)
        out += line(row);

    out += "\nBinormal fit (maximum likelihood)\n";
    appendLines(out, binormalLines(r));
    return out;
}

std::vector<std::vector<std::string>> reportCells(const AnalysisReport& r) {
    using Row = std::vector<std::string>;
    std::vector<Row> cells;
    const auto counts = [](const char* key, const std::vector<std::int64_t>& values) {
        Row row{key};
        for (std::int64_t v : values)
            row.push_back(integerText(v));
        return row;
    };
    const auto interval = [](const char* key, const std::optional<Interval>& ci,
                             const char* missing) {
        return ci ? Row{key, fullPrecision(ci->low), fullPrecision(ci->high)} : Row{key, missing};
    };
    cells.push_back({"title", r.title});
    cells.push_back(counts("normal", r.normal));
    cells.push_back(counts("abnormal", r.abnormal));
    cells.push_back({"area", fullPrecision(r.area)});
    cells.push_back({"se_hanley_mcneil", fullPrecision(r.seHanleyMcNeil)});
    cells.push_back(interval("ci95_hanley_mcneil", r.ciHanleyMcNeil, kIntervalNotDefined));
    cells.push_back({"z", r.z ? fullPrecision(*r.z) : "not defined (the SE is 0)"});
    cells.push_back({"p", r.p ? fullPrecision(*r.p) : "not defined (the SE is 0)"});
    cells.push_back({"se_delong", r.seDeLong ? fullPrecision(*r.seDeLong) : kDeLongNotDefined});
    cells.push_back(
        interval("ci95_delong", r.ciDeLong, r.seDeLong ? kIntervalNotDefined : kDeLongNotDefined));
    cells.push_back({"best_cut_youden", integerText(r.bestCutYouden)});
    if (const auto& fit = r.binormal.fit) {
        Row thresholds{"binormal_thresholds"};
        for (double t : fit->thresholds)
            thresholds.push_back(fullPrecision(t));
        cells.push_back({"binormal_a", fullPrecision(fit->a)});
        cells.push_back({"binormal_b", fullPrecision(fit->b)});
        cells.push_back(thresholds);
        cells.push_back({"binormal_az", fullPrecision(fit->az)});
        cells.push_back({"binormal_se_az", fullPrecision(fit->seAz)});
        cells.push_back(interval("binormal_ci95_az", r.ciAz, kIntervalNotDefined));
        cells.push_back({"binormal_chi_square", fullPrecision(fit->chiSquare)});
        cells.push_back({"binormal_df", integerText(fit->degreesOfFreedom)});
        cells.push_back({"binormal_p_fit", fit->pFit ? fullPrecision(*fit->pFit) : "no test"});
    } else {
        cells.push_back({"binormal_error", r.binormal.error});
    }
    cells.push_back({});
    cells.push_back({"cut", "sensitivity", "sensitivity_ci95_low", "sensitivity_ci95_high",
                     "specificity", "specificity_ci95_low", "specificity_ci95_high", "lr_positive",
                     "lr_negative", "youden"});
    for (const CutScoreRow& row : r.cutScores)
        cells.push_back({integerText(row.cut), fullPrecision(row.sensitivity),
                         fullPrecision(row.sensitivityCi.low),
                         fullPrecision(row.sensitivityCi.high), fullPrecision(row.specificity),
                         fullPrecision(row.specificityCi.low),
                         fullPrecision(row.specificityCi.high), ratioText(row.lrPositive, true),
                         ratioText(row.lrNegative, true), fullPrecision(row.youden)});
    return cells;
}

std::string reportDelimited(const AnalysisReport& report, char separator) {
    std::string out;
    for (const auto& row : reportCells(report)) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            std::string cell = row[c];
            if (separator == '\t') {
                // A spreadsheet paste knows no quoting: keep every cell on its own line and column.
                std::replace_if(
                    cell.begin(), cell.end(),
                    [](char ch) { return ch == '\t' || ch == '\n' || ch == '\r'; }, ' ');
            } else if (cell.find_first_of(",\"\n\r") != std::string::npos ||
                       (!cell.empty() && (cell.front() == ' ' || cell.back() == ' '))) {
                std::string quoted = "\"";
                for (char ch : cell)
                    quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
                cell = quoted + "\"";
            }
            out += (c ? std::string(1, separator) : "") + cell;
        }
        out += "\n";
    }
    return out;
}

std::string reportJson(const AnalysisReport& r) {
    const auto count = [](std::int64_t v) { return integerText(v); };
    JsonObject top("");
    top.add("title", jsonString(r.title));
    top.add("normal", jsonList(r.normal, count));
    top.add("abnormal", jsonList(r.abnormal, count));
    top.add("area", jsonNumber(r.area));
    top.add("se_hanley_mcneil", jsonNumber(r.seHanleyMcNeil));
    top.add("ci95_hanley_mcneil", jsonInterval(r.ciHanleyMcNeil));
    top.add("z", jsonNumber(r.z));
    top.add("p", jsonNumber(r.p));
    top.add("se_delong", jsonNumber(r.seDeLong));
    top.add("ci95_delong", jsonInterval(r.ciDeLong));
    std::string cuts = "[";
    for (std::size_t i = 0; i < r.cutScores.size(); ++i) {
        const CutScoreRow& row = r.cutScores[i];
        JsonObject cut("    ");
        cut.add("cut", integerText(row.cut));
        cut.add("sensitivity", jsonNumber(row.sensitivity));
        cut.add("sensitivity_ci95", jsonInterval(row.sensitivityCi));
        cut.add("specificity", jsonNumber(row.specificity));
        cut.add("specificity_ci95", jsonInterval(row.specificityCi));
        cut.add("lr_positive", jsonRatio(row.lrPositive));
        cut.add("lr_negative", jsonRatio(row.lrNegative));
        cut.add("youden", jsonNumber(row.youden));
        cuts += (i ? ",\n    " : "\n    ") + cut.text();
    }
    top.add("cut_scores", cuts + "\n  ]");
    top.add("best_cut_youden", integerText(r.bestCutYouden));
    JsonObject binormal("  ");
    if (const auto& fit = r.binormal.fit) {
        binormal.add("a", jsonNumber(fit->a));
        binormal.add("b", jsonNumber(fit->b));
        binormal.add("thresholds",
                     jsonList(fit->thresholds, [](double t) { return jsonNumber(t); }));
        binormal.add("az", jsonNumber(fit->az));
        binormal.add("se_az", jsonNumber(fit->seAz));
        binormal.add("ci95_az", jsonInterval(r.ciAz));
        binormal.add("chi_square", jsonNumber(fit->chiSquare));
        binormal.add("df", integerText(fit->degreesOfFreedom));
        binormal.add("p_fit", jsonNumber(fit->pFit));
    } else {
        binormal.add("error", jsonString(r.binormal.error));
    }
    top.add("binormal", binormal.text());
    return top.text() + "\n";
}

} // namespace dalvira::core
