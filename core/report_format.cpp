/*
 * Turns an AnalysisReport into three outputs: aligned plain text at four places for reading,
 * delimited rows in full precision, and one JSON document. summaryLines, binormalLines,
 * cutScoreHeader and cutScoreRows feed reportText. reportCells gives the same values as rows of
 * cells whose first cell is the key, which reportDelimited joins with the chosen separator.
 * reportJson builds nested JsonObject text, and every string in it passes through jsonString,
 * which first rereads text that is not UTF-8 as Windows-1252. fullPrecision gives the shortest
 * decimal a double reads back from.
 */
#include "report_format.h"

#include "number_text.h"
#include "report_writing.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace dalvira::core {
namespace {

// Texts written in place of a value that cannot be computed, shared by the plain text and the
// delimited cells so both say the same thing.
constexpr const char* kLogitNotDefined = "not defined (the area is 0 or 1)";
constexpr const char* kRankTestNotDefined = "not defined (every case has the same rating)";
constexpr const char* kNoBestCut = "none (no cut does better than chance)";

// The same label goes to the text, the delimited cells and the JSON, so a reader can tell how the
// Mann-Whitney p was found.
std::string rankMethod(const RankTest& test) {
    return test.exact ? "exact" : "normal approximation with tie correction";
}

// An absent interval reads "none"; otherwise both ends in full precision for files, or the
// four-place "low to high" for reading.
std::string optionalInterval(const std::optional<Interval>& ci, bool fullPrecisionNumbers) {
    if (!ci) return "none";
    return fullPrecisionNumbers ? fullPrecision(ci->low) + " to " + fullPrecision(ci->high)
                                : readable(*ci);
}

// Joins the counts with single spaces; an empty vector gives an empty string.
std::string integers(const std::vector<std::int64_t>& values) {
    std::string out;
    for (std::int64_t v : values) {
        if (!out.empty()) out += ' ';
        out += integerText(v);
    }
    return out;
}

// --- JSON -----------------------------------------------------------------------------------

// The length of the well-formed UTF-8 sequence at s[i], or 0 if there is none.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // Bytes below 0x80 are ASCII and stand alone.
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    // Leads C0 and C1 could only start overlong two-byte forms and F5 upward would pass U+10FFFF,
    // so they, like a stray continuation byte 80 to BF, give length 0.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    // A sequence cut short by the end of s is rejected before any of its missing bytes is read.
    if (length == 0 || i + length > s.size()) return 0;
    // Every byte after the lead must have the form 10xxxxxx.
    for (std::size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    const unsigned char second = byte(i + 1);
    // For example E0 80 80 would spell U+0000 in three bytes, and ED A0 80 would be a surrogate;
    // both are refused.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

// Writes at most three bytes, which covers every value asUtf8 passes: single bytes and table
// entries, all below U+10000. For byte 0xE9 it writes C3 A9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Text that is not UTF-8 most likely came from a spreadsheet saved in Windows-1252: read it
// as that, byte by byte (the five bytes that code page leaves unassigned become U+FFFD).
std::string asUtf8(std::string_view s) {
    bool valid = true;
    // The loop stops at the first bad sequence; an empty string counts as valid.
    for (std::size_t i = 0; i < s.size() && valid;) {
        const std::size_t length = utf8Length(s, i);
        valid = length > 0;
        i += length;
    }
    // Valid UTF-8 comes back unchanged.
    if (valid) return std::string(s);
    static constexpr char16_t k80To9F[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::string out;
    // Once any sequence is bad, every byte of the string is read as one character, including bytes
    // that formed valid sequences elsewhere in it; bytes 80 to 9F go through the table and all
    // other bytes keep their own value as the code point.
    for (char ch : s) {
        const unsigned char byte = static_cast<unsigned char>(ch);
        appendUtf8(out, byte >= 0x80 && byte < 0xA0 ? k80To9F[byte - 0x80] : char32_t{byte});
    }
    return out;
}

// A JSON string of valid UTF-8 with every control character (C0, DEL and C1) escaped.
std::string jsonString(std::string_view raw) {
    static const char kHex[] = "0123456789abcdef";
    // Converting first means the escaping below only ever sees valid UTF-8.
    const std::string s = asUtf8(raw);
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // 0x100 is above any byte, so it marks "no control character".
        unsigned control = 0x100; // none
        if (c < 0x20 || c == 0x7F) control = c;
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0)
            control = static_cast<unsigned char>(s[++i]);
        if (control < 0x100) {
            out += "\\u00";
            out += kHex[control >> 4];
            out += kHex[control & 0xF];
        } else {
            // Only the quote and the backslash need a backslash; every other byte, including those
            // of multibyte characters, is copied as it is.
            if (c == '"' || c == '\\') out += '\\';
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// item turns one element into its JSON text; elements are separated by ", " and an empty vector
// gives [].
template <typename T, typename F> std::string jsonList(const std::vector<T>& values, F item) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i ? ", " : "") + item(values[i]);
    return out + "]";
}

// Writes "key": value pairs one to a line at the given indent.
class JsonObject {
public:
    // indent is where the closing brace sits; each member is written two spaces further in.
    explicit JsonObject(std::string indent) : indent_(std::move(indent)) {}
    void add(const char* key, const std::string& value) {
        // A comma and newline go before every member but the first. The key is escaped here, but
        // value is inserted as given, so callers must pass finished JSON text.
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
    // std::to_chars with no format or precision writes the shortest text that reads back as the
    // same double; a failure to write gives the text "nan".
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
    // One cell for the SE and its 95% interval, marked Wald, or the undefined text when there is
    // no interval.
    const auto withCi = [](double se, const std::optional<Interval>& ci) {
        return readable(se) + "   95% CI " + (ci ? readable(*ci) + " (Wald)" : kIntervalNotDefined);
    };
    std::vector<ReportLine> lines;
    lines.push_back({"Normal counts", integers(r.normal)});
    lines.push_back({"Abnormal counts", integers(r.abnormal)});
    lines.push_back({"Area (trapezoidal)", readable(r.area)});
    lines.push_back({"SE (Hanley-McNeil)", withCi(r.seHanleyMcNeil, r.ciHanleyMcNeil)});
    lines.push_back({"z", r.z ? formatPicture(*r.z, "#0.000") : kIntervalNotDefined});
    lines.push_back({"p", r.p ? reportPText(*r.p) : kIntervalNotDefined});
    lines.push_back(
        {"SE (DeLong)", r.seDeLong ? withCi(*r.seDeLong, r.ciDeLong) : kDeLongNotDefined});
    // Three cases: the logit interval when it exists; when DeLong's SE exists but the logit
    // interval does not, the area is 0 or 1; otherwise DeLong itself is undefined.
    lines.push_back({"95% CI (DeLong, logit)", r.ciDeLongLogit ? readable(*r.ciDeLongLogit)
                                               : r.seDeLong    ? kLogitNotDefined
                                                               : kDeLongNotDefined});
    const auto& rank = r.mannWhitney;
    lines.push_back(
        {"Mann-Whitney z", rank ? formatPicture(rank->z, "#0.000") : kRankTestNotDefined});
    lines.push_back({"Mann-Whitney p", rank ? reportPText(rank->p) + " (" + rankMethod(*rank) + ")"
                                            : kRankTestNotDefined});
    // A best cut of 0 is read as no cut doing better than chance.
    lines.push_back({"Best cut score (Youden's J)",
                     r.bestCutYouden ? integerText(r.bestCutYouden) : kNoBestCut});
    return lines;
}

std::vector<ReportLine> binormalLines(const AnalysisReport& r) {
    // Without a fit the section is the single line giving its error.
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
    // With a fit test, the note "(categories pooled)" is added when the test used fewer categories
    // than the fit; without one, the wording likewise tells whether pooling brought it down to
    // three.
    if (fit.pFit)
        lines.push_back({"Chi-square", readable(fit.chiSquare) + " on " +
                                           integerText(fit.degreesOfFreedom) + " df, p " +
                                           reportPText(*fit.pFit) +
                                           (fit.chiSquareCategories < fit.categories
                                                ? " (categories pooled)"
                                                : "")});
    else
        lines.push_back({"Chi-square", fit.chiSquareCategories < fit.categories
                                           ? "no test: pooled to three categories, which leave "
                                             "no degrees of freedom"
                                           : "no test: three categories leave no degrees of "
                                             "freedom"});
    return lines;
}

std::vector<std::string> cutScoreHeader() {
    // Ten columns, one for each cell cutScoreRows writes, in the same order.
    return {"Cut", "Sensitivity", "95% CI (exact)", "Specificity", "95% CI (exact)",
            "LR+",  "95% CI (log)", "LR-",            "95% CI (log)", "Youden's J"};
}

std::vector<std::vector<std::string>> cutScoreRows(const AnalysisReport& r) {
    std::vector<std::vector<std::string>> rows;
    // One row per cut score; the best cut by Youden's J gets " *", and a missing likelihood-ratio
    // interval reads "none".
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
    // The title line is followed by the summary, the warnings only when there are any, the table
    // by cut score and last the binormal fit.
    std::string out = "ROC analysis" + (r.title.empty() ? "" : ": " + r.title) + "\n\n";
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
    return out;
}

std::vector<std::vector<std::string>> reportCells(const AnalysisReport& r) {
    using Row = std::vector<std::string>;
    std::vector<Row> cells;
    // A counts row holds the key and then one cell per category, so its length follows the table.
    const auto counts = [](const char* key, const std::vector<std::int64_t>& values) {
        Row row{key};
        for (std::int64_t v : values)
            row.push_back(integerText(v));
        return row;
    };
    // An interval takes two cells, low and high, or one cell with the text saying why it is
    // missing.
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
    cells.push_back({"z", r.z ? fullPrecision(*r.z) : kIntervalNotDefined});
    cells.push_back({"p", r.p ? fullPrecision(*r.p) : kIntervalNotDefined});
    cells.push_back({"se_delong", r.seDeLong ? fullPrecision(*r.seDeLong) : kDeLongNotDefined});
    // The text for a missing DeLong interval depends on whether the DeLong SE itself was defined.
    cells.push_back(
        interval("ci95_delong", r.ciDeLong, r.seDeLong ? kIntervalNotDefined : kDeLongNotDefined));
    cells.push_back(interval("ci95_delong_logit", r.ciDeLongLogit,
                             r.seDeLong ? kLogitNotDefined : kDeLongNotDefined));
    const auto& rank = r.mannWhitney;
    cells.push_back({"mann_whitney_z", rank ? fullPrecision(rank->z) : kRankTestNotDefined});
    cells.push_back({"mann_whitney_p", rank ? fullPrecision(rank->p) : kRankTestNotDefined});
    cells.push_back({"mann_whitney_p_method", rank ? rankMethod(*rank) : kRankTestNotDefined});
    cells.push_back(
        {"best_cut_youden", r.bestCutYouden ? integerText(r.bestCutYouden) : std::string("none")});
    // Either the full block of fit values or one row with the fit's error, never both.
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
        cells.push_back({"binormal_chi_square_categories", integerText(fit->chiSquareCategories)});
        cells.push_back({"binormal_p_fit", fit->pFit ? fullPrecision(*fit->pFit) : "no test"});
    } else {
        cells.push_back({"binormal_error", r.binormal.error});
    }
    // All warnings share one row, one cell each; with none the row is just its key.
    Row warnings{"warnings"};
    warnings.insert(warnings.end(), r.warnings.begin(), r.warnings.end());
    cells.push_back(warnings);
    // The empty row parts the name/value lines from the table of every cut score.
    cells.push_back({});
    // Fourteen columns: the cut, then three cells each for sensitivity, specificity, LR+ and LR-,
    // then J.
    cells.push_back({"cut", "sensitivity", "sensitivity_ci95_low", "sensitivity_ci95_high",
                     "specificity", "specificity_ci95_low", "specificity_ci95_high", "lr_positive",
                     "lr_positive_ci95_low", "lr_positive_ci95_high", "lr_negative",
                     "lr_negative_ci95_low", "lr_negative_ci95_high", "youden"});
    // Three cells for one likelihood ratio: its value and both ends of its interval, or "none" for
    // each end when there is no interval.
    const auto ratioCells = [](const Ratio& ratio, const std::optional<Interval>& ci) {
        return Row{ratioText(ratio, true), ci ? fullPrecision(ci->low) : "none",
                   ci ? fullPrecision(ci->high) : "none"};
    };
    for (const CutScoreRow& row : r.cutScores) {
        Row cellsOfRow{integerText(row.cut),
                       fullPrecision(row.sensitivity),
                       fullPrecision(row.sensitivityCi.low),
                       fullPrecision(row.sensitivityCi.high),
                       fullPrecision(row.specificity),
                       fullPrecision(row.specificityCi.low),
                       fullPrecision(row.specificityCi.high)};
        // LR+ cells come before LR- cells, matching the header above.
        for (const Row& part : {ratioCells(row.lrPositive, row.lrPositiveCi),
                                ratioCells(row.lrNegative, row.lrNegativeCi)})
            cellsOfRow.insert(cellsOfRow.end(), part.begin(), part.end());
        cellsOfRow.push_back(fullPrecision(row.youden));
        cells.push_back(std::move(cellsOfRow));
    }
    return cells;
}

std::string reportDelimited(const AnalysisReport& report, char separator) {
    std::string out;
    // Quoting and the line end are left to delimitedLine, so each cell row becomes one line.
    for (const auto& row : reportCells(report))
        out += delimitedLine(row, separator);
    return out;
}

std::string reportJson(const AnalysisReport& r) {
    const auto count = [](std::int64_t v) { return integerText(v); };
    JsonObject top("");
    // The title goes through jsonString, so a title read in another encoding still yields valid
    // JSON.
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
    top.add("ci95_delong_logit", jsonInterval(r.ciDeLongLogit));
    const auto& rank = r.mannWhitney;
    top.add("mann_whitney_z", rank ? jsonNumber(rank->z) : "null");
    top.add("mann_whitney_p", rank ? jsonNumber(rank->p) : "null");
    top.add("mann_whitney_p_method", rank ? jsonString(rankMethod(*rank)) : "null");
    // The cut objects are built by hand, each on its own line at four spaces, so the closing "  ]"
    // lines up with the top object's members; with no cut scores the list is "[" and a line with "
    // ]".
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
        cut.add("lr_positive_ci95", jsonInterval(row.lrPositiveCi));
        cut.add("lr_negative", jsonRatio(row.lrNegative));
        cut.add("lr_negative_ci95", jsonInterval(row.lrNegativeCi));
        cut.add("youden", jsonNumber(row.youden));
        cuts += (i ? ",\n    " : "\n    ") + cut.text();
    }
    top.add("cut_scores", cuts + "\n  ]");
    // As in the text, a best cut of 0 means none and becomes null.
    top.add("best_cut_youden", r.bestCutYouden ? integerText(r.bestCutYouden) : "null");
    // Two spaces of indent because this object sits one level inside the top one.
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
        binormal.add("chi_square_categories", integerText(fit->chiSquareCategories));
        binormal.add("p_fit", jsonNumber(fit->pFit));
    } else {
        binormal.add("error", jsonString(r.binormal.error));
    }
    top.add("binormal", binormal.text());
    top.add("warnings", jsonList(r.warnings, [](const std::string& w) { return jsonString(w); }));
    return top.text() + "\n";
}

} // namespace dalvira::core
