#include "core/report/reader_study_format.h"

#include "core/report/report_writing.h"
#include "core/text/number_text.h"

#include <cmath>
#include <cstdio>

namespace dalvira::core {
namespace {

constexpr const char* kNotDefined = "not defined";
constexpr const char* kNoSe = "not defined (the SE is 0)";

std::string count(std::size_t n) {
    return integerText(static_cast<std::int64_t>(n));
}

std::string listed(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : ", ") + name;
    return out;
}

// Six significant digits: variance components are far below what four decimals show.
std::string significant(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

std::string significant(const std::optional<double>& value) {
    return value ? significant(*value) : kNotDefined;
}

std::string statisticText(double value) {
    return formatPicture(value, "0.000");
}

std::string dfText(double df) {
    return std::isinf(df) ? "infinite" : formatPicture(df, "0.##");
}

// "p = .0517", "p < .0001".
std::string pClause(double p) {
    const std::string text = reportPText(p);
    return "p " + (text[0] == '<' ? text : "= " + text);
}

std::string pairName(const ReaderStudyAnalysis& a, const TestPair& pair) {
    return a.tests[pair.first] + " - " + a.tests[pair.second];
}

// --- Full precision -------------------------------------------------------------------------

std::string full(const std::optional<double>& value, const char* missing) {
    return value && std::isfinite(*value) ? fullPrecision(*value)
           : value && std::isinf(*value)  ? "infinite"
                                          : missing;
}

// The values of the machine forms, with their keys: CSV and JSON list the same.
struct KeyedNumber {
    std::string key;
    std::optional<double> number;
};

std::vector<KeyedNumber> componentValues(const VarianceComponents& v) {
    return {{"var", v.var},  {"cov1", v.cov1},  {"cov2", v.cov2}, {"cov3", v.cov3},
            {"ms_t", v.msT}, {"ms_tr", v.msTR}, {"ms_r", v.msR},  {"r1", v.r1},
            {"r2", v.r2},    {"r3", v.r3}};
}

// --- JSON -------------------------------------------------------------------------------------

// Members one to a line at an indent, as the other reports write them.
class Members {
public:
    explicit Members(int indent) : pad_(static_cast<std::size_t>(indent), ' ') {}
    void add(const std::string& key, const std::string& value) {
        body_ += (body_.empty() ? "" : ",\n") + pad_ + "  " + jsonString(key) + ": " + value;
    }
    std::string text() const { return "{\n" + body_ + "\n" + pad_ + "}"; }

private:
    std::string pad_;
    std::string body_;
};

std::string jsonValue(const std::optional<double>& value) {
    return value && std::isfinite(*value) ? fullPrecision(*value)
           : value && std::isinf(*value)  ? "\"infinite\""
                                          : "null";
}

std::string jsonStrings(const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t k = 0; k < names.size(); ++k)
        out += (k ? ", " : "") + jsonString(names[k]);
    return out + "]";
}

// A list of objects, one to a line.
std::string jsonList(const std::vector<std::string>& objects, int indent) {
    if (objects.empty()) return "[]";
    const std::string pad(static_cast<std::size_t>(indent) + 2, ' ');
    std::string out = "[\n";
    for (std::size_t k = 0; k < objects.size(); ++k)
        out += pad + objects[k] + (k + 1 < objects.size() ? ",\n" : "\n");
    return out + std::string(static_cast<std::size_t>(indent), ' ') + "]";
}

std::string jsonPairs(const ReaderStudyAnalysis& a, const std::vector<TestPair>& pairs,
                      const char* statistic, bool holm, int indent) {
    std::vector<std::string> objects;
    for (const TestPair& p : pairs) {
        std::string o = "{\"first\": " + jsonString(a.tests[p.first]) +
                        ", \"second\": " + jsonString(a.tests[p.second]) +
                        ", \"difference\": " + jsonNumber(p.difference) +
                        ", \"se\": " + jsonNumber(p.se) + ", \"" + statistic +
                        "\": " + jsonValue(p.statistic);
        if (std::string(statistic) == "t") o += ", \"df\": " + jsonValue(p.df);
        o += ", \"p\": " + jsonValue(p.p);
        if (holm) o += ", \"p_holm\": " + jsonValue(p.pHolm);
        objects.push_back(o + ", \"ci95\": " + jsonInterval(p.ci95) + "}");
    }
    return jsonList(objects, indent);
}

std::string readersJson(const ReaderStudyAnalysis& a) {
    Members m(2);
    m.add("tests", jsonStrings(a.tests));
    m.add("readers", jsonStrings(a.readers));
    m.add("n_normal", count(a.nNormal));
    m.add("n_abnormal", count(a.nAbnormal));
    m.add("covariance", jsonString(covarianceName(a.covariance)));
    std::vector<std::string> areas;
    for (std::size_t i = 0; i < a.tests.size(); ++i)
        for (std::size_t j = 0; j < a.readers.size(); ++j)
            areas.push_back("{\"test\": " + jsonString(a.tests[i]) +
                            ", \"reader\": " + jsonString(a.readers[j]) +
                            ", \"auc\": " + jsonNumber(a.aucOf(i, j)) + "}");
    m.add("auc", jsonList(areas, 4));
    const VarianceComponents& v = a.components;
    m.add("variance_components",
          "{\"var\": " + jsonValue(v.var) + ", \"cov1\": " + jsonValue(v.cov1) +
              ", \"cov2\": " + jsonValue(v.cov2) + ", \"cov3\": " + jsonValue(v.cov3) +
              ", \"ms_t\": " + jsonValue(v.msT) + ", \"ms_tr\": " + jsonValue(v.msTR) + "}");
    m.add("correlations", "{\"r1\": " + jsonValue(v.r1) + ", \"r2\": " + jsonValue(v.r2) +
                              ", \"r3\": " + jsonValue(v.r3) + "}");
    if (const auto& random = a.randomReaders) {
        Members r(4);
        r.add("f", jsonValue(random->f));
        r.add("df1", jsonNumber(random->df1));
        r.add("df2", jsonValue(random->df2));
        r.add("p", jsonValue(random->p));
        r.add("pairs", jsonPairs(a, random->pairs, "t", false, 6));
        std::vector<std::string> tests;
        for (const TestMean& t : random->tests)
            tests.push_back("{\"test\": " + jsonString(a.tests[t.test]) +
                            ", \"auc\": " + jsonNumber(t.auc) + ", \"se\": " + jsonNumber(t.se) +
                            ", \"df\": " + jsonValue(t.df) + ", \"ci95\": " + jsonInterval(t.ci95) +
                            "}");
        r.add("tests", jsonList(tests, 6));
        m.add("random_readers", r.text());
    } else {
        m.add("random_readers", "null");
    }
    if (const auto& fixed = a.fixedReaders) {
        Members f(4);
        f.add("chisq", jsonValue(fixed->chiSquare));
        f.add("df", jsonNumber(fixed->df));
        f.add("p", jsonValue(fixed->p));
        f.add("pairs", jsonPairs(a, fixed->pairs, "z", false, 6));
        m.add("fixed_readers", f.text());
    } else {
        m.add("fixed_readers", "null");
    }
    if (const auto& one = a.oneReader) {
        Members o(4);
        o.add("chisq", jsonValue(one->chiSquare));
        o.add("df", jsonNumber(one->df));
        o.add("p", jsonValue(one->p));
        o.add("pairs", jsonPairs(a, one->pairs, "z", true, 6));
        m.add("one_reader", o.text());
    } else {
        m.add("one_reader", "null");
    }
    return m.text();
}

} // namespace

std::string randomReadersSentence(const RandomReaders& random) {
    if (!random.f) return "F is not defined: the areas do not vary between readers or cases";
    return "F(" + dfText(random.df1) + ", " + dfText(*random.df2) +
           ") = " + formatPicture(*random.f, "0.00") + ", " + pClause(*random.p);
}

std::string chiSquareSentence(const std::optional<double>& chiSquare, double df,
                              const std::optional<double>& p) {
    if (!chiSquare) return "\u03c7\u00b2 is not defined: the areas do not vary over cases";
    return "\u03c7\u00b2(" + dfText(df) + ") = " + formatPicture(*chiSquare, "0.00") + ", " +
           pClause(*p);
}

std::vector<std::string> areaHeader(const ReaderStudyAnalysis& a) {
    std::vector<std::string> header = {"Reader"};
    header.insert(header.end(), a.tests.begin(), a.tests.end());
    return header;
}

std::vector<std::vector<std::string>> areaRows(const ReaderStudyAnalysis& a) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t j = 0; j < a.readers.size(); ++j) {
        rows.push_back({a.readers[j]});
        for (std::size_t i = 0; i < a.tests.size(); ++i)
            rows.back().push_back(readable(a.aucOf(i, j)));
    }
    if (a.readers.size() == 1) return rows; // the mean would only repeat the one reader
    rows.push_back({"Mean"});
    for (const double mean : a.testMeans)
        rows.back().push_back(readable(mean));
    return rows;
}

std::vector<std::string> pairHeader(const std::vector<TestPair>& pairs) {
    const bool t = !pairs.empty() && pairs.front().df;
    const bool holm = !pairs.empty() && pairs.front().pHolm;
    std::vector<std::string> header = {"Tests", "Difference", "SE", t ? "t" : "z"};
    if (t) header.push_back("df");
    header.push_back("p");
    if (holm) header.push_back("p (Holm)");
    header.push_back("95% CI");
    return header;
}

std::vector<std::vector<std::string>> pairRows(const ReaderStudyAnalysis& a,
                                               const std::vector<TestPair>& pairs) {
    const std::size_t columns = pairHeader(pairs).size();
    std::vector<std::vector<std::string>> rows;
    for (const TestPair& p : pairs) {
        std::vector<std::string> row = {pairName(a, p), readable(p.difference), readable(p.se)};
        if (!p.statistic) {
            row.push_back(kNoSe);
            row.resize(columns);
            rows.push_back(row);
            continue;
        }
        row.push_back(statisticText(*p.statistic));
        if (p.df) row.push_back(dfText(*p.df));
        row.push_back(reportPText(*p.p));
        if (p.pHolm) row.push_back(reportPText(*p.pHolm));
        row.push_back(readable(*p.ci95));
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> testMeanHeader() {
    return {"Test", "Mean area", "SE", "df", "95% CI"};
}

std::vector<std::vector<std::string>> testMeanRows(const ReaderStudyAnalysis& a,
                                                   const RandomReaders& random) {
    std::vector<std::vector<std::string>> rows;
    for (const TestMean& t : random.tests)
        rows.push_back({a.tests[t.test], readable(t.auc), readable(t.se),
                        t.df ? dfText(*t.df) : kNotDefined,
                        t.ci95 ? readable(*t.ci95) : kNotDefined});
    return rows;
}

std::vector<ReportLine> componentLines(const ReaderStudyAnalysis& a) {
    const VarianceComponents& v = a.components;
    return {
        {"Var", significant(v.var)},
        {"Cov1 (same reader, other test)", significant(v.cov1)},
        {"Cov2 (other reader, same test)", significant(v.cov2)},
        {"Cov3 (other reader, other test)", significant(v.cov3)},
        {"MS(T)", significant(v.msT)},
        {"MS(T*R)", significant(v.msTR)},
        {"MS(R)", significant(v.msR)},
        {"r1, r2, r3 (Cov over Var)",
         significant(v.r1) + ", " + significant(v.r2) + ", " + significant(v.r3)},
    };
}

std::vector<ReportLine> designLines(const ReaderStudyAnalysis& a) {
    return {
        {"Tests", count(a.tests.size()) + " (" + listed(a.tests) + ")"},
        {"Readers", count(a.readers.size()) + " (" + listed(a.readers) + ")"},
        {"Cases", count(a.nNormal + a.nAbnormal) + " (" + count(a.nNormal) + " normal, " +
                      count(a.nAbnormal) + " abnormal)"},
        {"Covariance of the areas", a.covariance == StudyCovariance::DeLong
                                        ? "DeLong (placement values)"
                                        : "jackknife over cases"},
    };
}

std::string studyReportText(const ReaderStudyAnalysis& a, const std::vector<SourceField>& source) {
    std::vector<ReportLine> lines;
    for (const SourceField& f : source)
        lines.push_back({f.label, f.value});
    const std::vector<ReportLine> design = designLines(a);
    lines.insert(lines.end(), design.begin(), design.end());
    const bool readers = a.readers.size() > 1;
    std::string out = (readers ? "Reader study\n\n" : "Tests compared on the same cases\n\n") +
                      alignedLines(lines) + "\nAreas (empirical, ties counted half)\n" +
                      alignedTable(areaHeader(a), areaRows(a));
    if (const auto& random = a.randomReaders) {
        out += "\nRandom readers and random cases (Obuchowski-Rockette, Hillis df): for readers "
               "and cases in general\n" +
               randomReadersSentence(*random) + "\n\n" +
               alignedTable(pairHeader(random->pairs), pairRows(a, random->pairs)) + "\n" +
               alignedTable(testMeanHeader(), testMeanRows(a, *random));
    }
    if (const auto& fixed = a.fixedReaders)
        out += "\nFixed readers, random cases: for these readers only\n" +
               chiSquareSentence(fixed->chiSquare, fixed->df, fixed->p) + "\n\n" +
               alignedTable(pairHeader(fixed->pairs), pairRows(a, fixed->pairs));
    if (const auto& one = a.oneReader)
        out += "\nOne reader: DeLong's test of equal areas, pairs with Holm's adjusted p\n" +
               chiSquareSentence(one->chiSquare, one->df, one->p) + "\n\n" +
               alignedTable(pairHeader(one->pairs), pairRows(a, one->pairs));
    // With one reader DeLong's test stands on the covariance matrix itself.
    if (!readers) return out;
    return out + "\nVariance components (" + covarianceLabel(a.covariance) + ")\n" +
           alignedLines(componentLines(a));
}

std::string studyReportDelimited(const ReaderStudyAnalysis& a,
                                 const std::vector<SourceField>& source, char separator) {
    std::string out;
    const auto line = [&](std::vector<std::string> cells) {
        out += delimitedLine(cells, separator);
    };
    for (const SourceField& f : source)
        line({"source_" + f.key, f.value});
    std::vector<std::string> tests = {"tests"}, readers = {"readers"};
    tests.insert(tests.end(), a.tests.begin(), a.tests.end());
    readers.insert(readers.end(), a.readers.begin(), a.readers.end());
    line(tests);
    line(readers);
    line({"n_normal", count(a.nNormal)});
    line({"n_abnormal", count(a.nAbnormal)});
    line({"covariance", covarianceName(a.covariance)});
    for (const KeyedNumber& v : componentValues(a.components))
        line({v.key, full(v.number, "none")});
    if (const auto& r = a.randomReaders) {
        line({"random_f", full(r->f, "none")});
        line({"random_df1", fullPrecision(r->df1)});
        line({"random_df2", full(r->df2, "none")});
        line({"random_p", full(r->p, "none")});
    }
    if (const auto& f = a.fixedReaders) {
        line({"fixed_chisq", full(f->chiSquare, "none")});
        line({"fixed_df", fullPrecision(f->df)});
        line({"fixed_p", full(f->p, "none")});
    }
    if (const auto& o = a.oneReader) {
        line({"one_reader_chisq", full(o->chiSquare, "none")});
        line({"one_reader_df", fullPrecision(o->df)});
        line({"one_reader_p", full(o->p, "none")});
    }

    out += "\n";
    line({"test", "reader", "auc"});
    for (std::size_t i = 0; i < a.tests.size(); ++i)
        for (std::size_t j = 0; j < a.readers.size(); ++j)
            line({a.tests[i], a.readers[j], fullPrecision(a.aucOf(i, j))});
    if (const auto& r = a.randomReaders) {
        out += "\n";
        line({"test", "mean_auc", "se", "df", "ci95_low", "ci95_high"});
        for (const TestMean& t : r->tests)
            line({a.tests[t.test], fullPrecision(t.auc), fullPrecision(t.se), full(t.df, "none"),
                  t.ci95 ? fullPrecision(t.ci95->low) : "none",
                  t.ci95 ? fullPrecision(t.ci95->high) : "none"});
    }
    out += "\n";
    line({"analysis", "first", "second", "difference", "se", "statistic", "df", "p", "p_holm",
          "ci95_low", "ci95_high"});
    const auto pairs = [&](const char* analysis, const std::vector<TestPair>& list) {
        for (const TestPair& p : list)
            line({analysis, a.tests[p.first], a.tests[p.second], fullPrecision(p.difference),
                  fullPrecision(p.se), full(p.statistic, "none"), full(p.df, "none"),
                  full(p.p, "none"), full(p.pHolm, "none"),
                  p.ci95 ? fullPrecision(p.ci95->low) : "none",
                  p.ci95 ? fullPrecision(p.ci95->high) : "none"});
    };
    if (a.randomReaders) pairs("random_readers", a.randomReaders->pairs);
    if (a.fixedReaders) pairs("fixed_readers", a.fixedReaders->pairs);
    if (a.oneReader) pairs("one_reader", a.oneReader->pairs);
    return out;
}

std::string studyReportJson(const ReaderStudyAnalysis& a, const std::vector<SourceField>& source) {
    Members top(0);
    if (!source.empty()) {
        Members s(2);
        for (const SourceField& f : source)
            s.add(f.key, jsonString(f.value));
        top.add("source", s.text());
    }
    top.add("readers", readersJson(a));
    return top.text() + "\n";
}

} // namespace dalvira::core
