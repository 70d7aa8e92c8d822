/*
 * Lays out a reader-study analysis (several tests read on the same cases by one or more readers)
 * as report sections and tables, each tagged with the media that show it: text, JSON or CSV.
 * studySection builds the whole "readers" section: design values, area tables, variance
 * components, then each of the random-reader, fixed-reader and one-reader analyses, or a JSON null
 * where one is absent, and last the CSV-only tables. The same numbers often appear as several
 * tables under one key with different media, rounded for people and in full through exact() for
 * machines. The public helpers at the end rebuild these same tables for textHeader, textRows,
 * textLines or documentText, so screens and reports share one layout.
 */
#include "core/report/reader_study_format.h"

#include "core/report/report_writers.h"
#include "core/report/report_writing.h"
#include "core/report/reports.h"
#include "core/text/number_text.h"

#include <cmath>
#include <cstdio>

namespace dalvira::core {
namespace {

constexpr const char* kNotDefined = "not defined";
constexpr const char* kNoSe = "not defined (the SE is 0)";
// Passed to intervalOr and used by exact() so machine outputs mark a missing value alike.
constexpr const char* kNone = "none"; // CSV's word for a value that is missing

std::string count(std::size_t n) {
    return integerText(static_cast<std::int64_t>(n));
}

// Joins with ", " and no trailing separator: {"A", "B"} gives "A, B"; an empty list gives an empty
// string.
std::string listed(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : ", ") + name;
    return out;
}

// Six significant digits: variance components are far below what four decimals show.
std::string significant(double value) {
    // %.6g keeps six significant digits whatever the scale: 0.000123456789 prints as 0.000123457,
    // which four decimals would show as zero.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

// An absent component reads "not defined" rather than a number.
std::string significant(const std::optional<double>& value) {
    return value ? significant(*value) : kNotDefined;
}

// An infinite df is spelled out in words; any other df goes through the picture "0.##".
std::string dfText(double df) {
    return std::isinf(df) ? "infinite" : formatPicture(df, "0.##");
}

// "p = .0517", "p < .0001".
std::string pClause(double p) {
    // quantityText may already give a text opening with '<' for very small p; then no "=" is put
    // in front of it.
    const std::string text = quantityText(p, Quantity::P);
    return "p " + (text[0] == '<' ? text : "= " + text);
}

// A value as machines read it: in full, "infinite" where it is, or missing (null in JSON, "none"
// in CSV) where it is not defined.
Datum exact(const std::optional<double>& value, Quantity quantity = Quantity::Rate) {
    // Finite values keep full precision, either infinity becomes the word "infinite", and an
    // absent value or NaN (neither finite nor infinite) becomes Missing with "none".
    if (value && std::isfinite(*value)) return Datum(*value, quantity);
    if (value && std::isinf(*value)) return Datum("infinite");
    return Missing{kNone};
}

// --- The areas ----------------------------------------------------------------------------------

// Readers down, tests across, for people; the tests' means under them where there is more than
// one reader (with one, the mean would only repeat the reader).
Table areaTable(const ReaderStudyAnalysis& a) {
    std::vector<Column> columns = {{"reader", "Reader"}};
    for (const std::string& test : a.tests)
        columns.push_back({test, test});
    // A mean row is added only with two or more readers: 3 readers give 4 rows, the fourth (j ==
    // 3) being the mean.
    const std::size_t rows = a.readers.size() + (a.readers.size() > 1 ? 1 : 0);
    Table t{"areas", "Areas (empirical, ties counted half)", std::move(columns), rows,
            [readers = a.readers, auc = a.auc, means = a.testMeans](std::size_t j) {
                if (j == readers.size()) {
                    Row row = {Datum("Mean")};
                    for (const double mean : means)
                        row.push_back(Datum(mean, Quantity::Rate));
                    return row;
                }
                Row row = {Datum(readers[j])};
                // auc is stored test by test, each test holding one area per reader: with 3
                // readers, test 1 and reader 2 sit at auc[1 * 3 + 2] = auc[5]. means.size() serves
                // as the count of tests.
                for (std::size_t i = 0; i < means.size(); ++i)
                    row.push_back(Datum(auc[i * readers.size() + j], Quantity::Rate));
                return row;
            }};
    t.media = kText;
    return t;
}

// One row a test and reader, for machines.
Table aucTable(const ReaderStudyAnalysis& a) {
    Table t{"auc",
            "",
            {{"test", "Test"}, {"reader", "Reader"}, {"auc", "Area"}},
            a.auc.size(),
            [tests = a.tests, readers = a.readers, auc = a.auc](std::size_t k) {
                // Inverts the same layout: with 3 readers, k = 4 decodes to test 4 / 3 = 1, reader
                // 4 % 3 = 1.
                return Row{Datum(tests[k / readers.size()]), Datum(readers[k % readers.size()]),
                           Datum(auc[k], Quantity::Rate)};
            }};
    t.inlineJsonRows = true;
    t.media = kMachines;
    return t;
}

// --- The pairs of tests -------------------------------------------------------------------------

std::vector<Column> pairColumns(const std::vector<TestPair>& pairs) {
    // Only the first pair decides the layout, so a df or a Holm p on it adds that column for all
    // rows; the statistic column is named t when df is there, else z.
    const bool t = !pairs.empty() && pairs.front().df;
    const bool holm = !pairs.empty() && pairs.front().pHolm;
    std::vector<Column> columns = {{"tests", "Tests"},
                                   {"difference", "Difference"},
                                   {"se", "SE"},
                                   {t ? "t" : "z", t ? "t" : "z"}};
    if (t) columns.push_back({"df", "df"});
    columns.push_back({"p", "p"});
    if (holm) columns.push_back({"p_holm", "p (Holm)"});
    columns.push_back({"ci95", "95% CI", true});
    return columns;
}

// The pairs as people read them: "first - second", and nothing past the statistic where the SE
// is 0.
Table pairTextTable(const ReaderStudyAnalysis& a, const std::vector<TestPair>& pairs) {
    std::vector<Column> columns = pairColumns(pairs);
    // Taken before `columns` is moved into the table, to pad short rows later.
    const std::size_t width = columns.size();
    Table t{"pairs", "", std::move(columns), pairs.size(),
            [tests = a.tests, pairs, width](std::size_t i) {
                const TestPair& p = pairs[i];
                Row row = {Datum(tests[p.first] + " - " + tests[p.second]),
                           Datum(p.difference, Quantity::Rate), Datum(p.se, Quantity::Rate)};
                // Where there is no statistic the SE was 0: the statistic cell says so and the
                // rest of the row is padded with empty Missing cells to the header's width.
                if (!p.statistic) {
                    row.push_back(Cell(Missing{kNoSe}));
                    row.resize(width, Cell(Missing{}));
                    return row;
                }
                row.push_back(Datum(*p.statistic, Quantity::Statistic));
                // The cell keeps the df as a number but shows dfText, so an infinite df prints as
                // "infinite".
                if (p.df) row.push_back(Cell(Datum(*p.df, Quantity::Units), dfText(*p.df)));
                row.push_back(numberOr(p.p, Quantity::P, kNotDefined));
                if (p.pHolm) row.push_back(Datum(*p.pHolm, Quantity::P));
                row.push_back(intervalOr(p.ci95, kNotDefined));
                return row;
            }};
    t.media = kText;
    return t;
}

// The pairs of one analysis for JSON: t with its df, or z; Holm's p where the analysis has it.
Table pairJsonTable(const ReaderStudyAnalysis& a, const std::vector<TestPair>& pairs,
                    const std::string& statistic, bool holm) {
    // The columns follow the caller's arguments, not the pairs: statistic "t" brings a df column
    // and `holm` a p_holm column, for every row.
    const bool t = statistic == "t";
    std::vector<Column> columns = {
        {"first", ""}, {"second", ""}, {"difference", ""}, {"se", ""}, {statistic, ""}};
    if (t) columns.push_back({"df", ""});
    columns.push_back({"p", ""});
    if (holm) columns.push_back({"p_holm", ""});
    columns.push_back({"ci95", "", true});
    Table table{"pairs", "", std::move(columns), pairs.size(),
                [tests = a.tests, pairs, t, holm](std::size_t i) {
                    const TestPair& p = pairs[i];
                    Row row = {Datum(tests[p.first]), Datum(tests[p.second]),
                               Datum(p.difference, Quantity::Rate), Datum(p.se, Quantity::Rate),
                               exact(p.statistic, Quantity::Statistic)};
                    if (t) row.push_back(exact(p.df, Quantity::Units));
                    row.push_back(exact(p.p, Quantity::P));
                    if (holm) row.push_back(exact(p.pHolm, Quantity::P));
                    row.push_back(intervalOr(p.ci95, kNone));
                    return row;
                }};
    table.inlineJsonRows = true;
    table.media = kJson;
    return table;
}

// Every analysis's pairs in one CSV table, the analysis named on each row.
Table pairCsvTable(const ReaderStudyAnalysis& a) {
    // Pairs each TestPair with the name of the analysis it came from; rows go random readers, then
    // fixed readers, then one reader.
    struct Named {
        const char* analysis;
        TestPair pair;
    };
    std::vector<Named> all;
    const auto add = [&](const char* analysis, const std::vector<TestPair>& pairs) {
        for (const TestPair& p : pairs)
            all.push_back({analysis, p});
    };
    if (a.randomReaders) add("random_readers", a.randomReaders->pairs);
    if (a.fixedReaders) add("fixed_readers", a.fixedReaders->pairs);
    if (a.oneReader) add("one_reader", a.oneReader->pairs);
    // The CSV has every column on every row whatever the analysis; exact() writes "none" where a
    // pair has no df or Holm p.
    Table t{"pairs",
            "",
            {{"analysis", ""},
             {"first", ""},
             {"second", ""},
             {"difference", ""},
             {"se", ""},
             {"statistic", ""},
             {"df", ""},
             {"p", ""},
             {"p_holm", ""},
             {"ci95", "", true}},
            all.size(),
            [tests = a.tests, all](std::size_t i) {
                const TestPair& p = all[i].pair;
                return Row{Datum(all[i].analysis),       Datum(tests[p.first]),
                           Datum(tests[p.second]),       Datum(p.difference, Quantity::Rate),
                           Datum(p.se, Quantity::Rate),  exact(p.statistic, Quantity::Statistic),
                           exact(p.df, Quantity::Units), exact(p.p, Quantity::P),
                           exact(p.pHolm, Quantity::P),  intervalOr(p.ci95, kNone)};
            }};
    t.media = kCsv;
    return t;
}

// --- The tests' means ---------------------------------------------------------------------------

std::vector<Column> meanColumns() {
    // Shared by meanTable and testMeanHeader, so a screen header always matches the table's
    // columns.
    return {{"test", "Test"},
            {"auc", "Mean area"},
            {"se", "SE"},
            {"df", "df"},
            {"ci95", "95% CI", true}};
}

// For people and JSON alike.
Table meanTable(const ReaderStudyAnalysis& a, const RandomReaders& random) {
    Table t{"tests", "", meanColumns(), random.tests.size(),
            [tests = a.tests, means = random.tests](std::size_t i) {
                const TestMean& m = means[i];
                // m.test indexes into a.tests; the df cell holds the exact value but shows dfText,
                // or "not defined" when there is no df.
                return Row{Datum(tests[m.test]), Datum(m.auc, Quantity::Rate),
                           Datum(m.se, Quantity::Rate),
                           Cell(exact(m.df, Quantity::Units), m.df ? dfText(*m.df) : kNotDefined),
                           intervalOr(m.ci95, kNotDefined)};
            }};
    t.inlineJsonRows = true;
    t.media = kText | kJson;
    return t;
}

// CSV names the mean area apart from the readers' areas and says "none" where a value is
// missing.
Table meanCsvTable(const ReaderStudyAnalysis& a, const RandomReaders& random) {
    // A CSV-only twin of meanTable whose area column is "mean_auc", apart from the readers' "auc"
    // rows, with "none" for missing values.
    Table t{"tests",
            "",
            {{"test", ""}, {"mean_auc", ""}, {"se", ""}, {"df", ""}, {"ci95", "", true}},
            random.tests.size(),
            [tests = a.tests, means = random.tests](std::size_t i) {
                const TestMean& m = means[i];
                return Row{Datum(tests[m.test]), Datum(m.auc, Quantity::Rate),
                           Datum(m.se, Quantity::Rate), exact(m.df, Quantity::Units),
                           intervalOr(m.ci95, kNone)};
            }};
    t.media = kCsv;
    return t;
}

// --- The tests of equal mean areas --------------------------------------------------------------

Section randomSection(const ReaderStudyAnalysis& a, const RandomReaders& random) {
    // Holds F with df1, df2 and p, the sentence built from them, the pairs for text and for JSON
    // (t with df, no Holm p), and the tests' means.
    Section s{"random_readers",
              "Random readers and random cases (Obuchowski-Rockette, Hillis df): for readers and "
              "cases in general",
              true, "random_"};
    s.add(Value{"f", "", exact(random.f, Quantity::Statistic)});
    s.add(Value{"df1", "", Datum(random.df1, Quantity::Units)});
    s.add(Value{"df2", "", exact(random.df2, Quantity::Units)});
    s.add(Value{"p", "", exact(random.p, Quantity::P)});
    s.add(Note{randomReadersSentence(random)});
    s.add(pairTextTable(a, random.pairs));
    s.add(pairJsonTable(a, random.pairs, "t", false));
    s.add(meanTable(a, random));
    return s;
}

// Fixed readers, or one reader: a chi-square and the pairs with z.
template <class Test>
Section chiSquareSection(const ReaderStudyAnalysis& a, const Test& test, const std::string& key,
                         const std::string& csvPrefix, const std::string& title, bool holm) {
    // Test must carry chiSquare, df, p and pairs; the pairs are given with z, and `holm` adds
    // Holm's p to the JSON pairs.
    Section s{key, title, true, csvPrefix};
    s.add(Value{"chisq", "", exact(test.chiSquare, Quantity::Statistic)});
    s.add(Value{"df", "", Datum(test.df, Quantity::Units)});
    s.add(Value{"p", "", exact(test.p, Quantity::P)});
    s.add(Note{chiSquareSentence(test.chiSquare, test.df, test.p)});
    s.add(pairTextTable(a, test.pairs));
    s.add(pairJsonTable(a, test.pairs, "z", holm));
    return s;
}

// The analysis, or null for JSON where it does not apply.
template <class Test, class Make>
Item analysisOr(const std::optional<Test>& test, const std::string& key, Make make) {
    // An analysis that did not run still leaves its key in JSON, set to null, and adds nothing to
    // text or CSV.
    if (test) return make(*test);
    return Value{key, "", Missing{}, {}, kJson};
}

// --- The variance components --------------------------------------------------------------------

// The components for people, under a heading of their own at the end.
Section componentSection(const ReaderStudyAnalysis& a) {
    const VarianceComponents& v = a.components;
    // Built for text only, with an empty key; each line is a labelled value written to six
    // significant digits.
    Section s{"", "Variance components (" + covarianceLabel(a.covariance) + ")", true};
    const ReportLine lines[] = {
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
    for (const ReportLine& line : lines)
        s.add(Value{"", line.label, line.value});
    return s;
}

// The components for machines: JSON as two objects (the components, the correlations), CSV a
// line each, MS(R) among them.
void addComponentValues(Section& s, const VarianceComponents& v) {
    // JSON gets the components and the correlations as two records; CSV gets one line a value in
    // the order components, ms_r, correlations.
    const Record components = {{"var", "", exact(v.var)},   {"cov1", "", exact(v.cov1)},
                               {"cov2", "", exact(v.cov2)}, {"cov3", "", exact(v.cov3)},
                               {"ms_t", "", exact(v.msT)},  {"ms_tr", "", exact(v.msTR)}};
    const Record correlations = {
        {"r1", "", exact(v.r1)}, {"r2", "", exact(v.r2)}, {"r3", "", exact(v.r3)}};
    s.add(Value{"variance_components", "", components, {}, kJson});
    s.add(Value{"correlations", "", correlations, {}, kJson});
    // Re-adds each value under its key for CSV only, with no label.
    const auto line = [&](const Value& value) {
        s.add(Value{value.key, "", value.datum, {}, kCsv});
    };
    for (const Value& value : components)
        line(value);
    line({"ms_r", "", exact(v.msR)});
    for (const Value& value : correlations)
        line(value);
}

} // namespace

Section studySourceSection(const std::vector<SourceField>& source) {
    // Keyed "source" with CSV prefix "source_"; each field goes in by its key and with no label.
    Section s{"source", "", false, "source_"};
    for (const SourceField& f : source)
        s.add(Value{f.key, "", f.value});
    return s;
}

Section studySection(const ReaderStudyAnalysis& a, const std::vector<SourceField>& source) {
    // More than one reader changes the title and adds the variance components for people.
    const bool readers = a.readers.size() > 1;
    Section s{"readers", readers ? "Reader study" : "Tests compared on the same cases"};
    // The source fields are shown to people by label, with no key.
    for (const SourceField& f : source)
        s.add(Value{"", f.label, f.value});
    // Machines get the list of names; people get a count and the names, such as "3 (A, B, C)".
    s.add(Value{"tests", "Tests", texts(a.tests),
                count(a.tests.size()) + " (" + listed(a.tests) + ")"});
    s.add(Value{"readers", "Readers", texts(a.readers),
                count(a.readers.size()) + " (" + listed(a.readers) + ")"});
    s.add(Value{"", "Cases",
                count(a.nNormal + a.nAbnormal) + " (" + count(a.nNormal) + " normal, " +
                    count(a.nAbnormal) + " abnormal)"});
    // The case counts appear by key for machines and as one labelled "Cases" line for people.
    s.add(Value{"n_normal", "", a.nNormal});
    s.add(Value{"n_abnormal", "", a.nAbnormal});
    // The key takes the covariance's name; people read which estimator it was.
    s.add(Value{"covariance", "Covariance of the areas", covarianceName(a.covariance),
                a.covariance == StudyCovariance::DeLong ? "DeLong (placement values)"
                                                        : "jackknife over cases"});
    s.add(areaTable(a));
    s.add(aucTable(a));
    addComponentValues(s, a.components);
    // analysisOr keeps the three analyses in a fixed order, each present or a JSON null.
    s.add(analysisOr(a.randomReaders, "random_readers",
                     [&](const RandomReaders& random) { return randomSection(a, random); }));
    s.add(analysisOr(a.fixedReaders, "fixed_readers", [&](const FixedReaders& fixed) {
        return chiSquareSection(a, fixed, "fixed_readers", "fixed_",
                                "Fixed readers, random cases: for these readers only", false);
    }));
    s.add(analysisOr(a.oneReader, "one_reader", [&](const OneReader& one) {
        return chiSquareSection(
            a, one, "one_reader", "one_reader_",
            "One reader: DeLong's test of equal areas, pairs with Holm's adjusted p", true);
    }));
    // With one reader DeLong's test stands on the covariance matrix itself.
    if (readers) s.add(componentSection(a));
    // The CSV means appear only when the random-readers analysis ran.
    if (a.randomReaders) s.add(meanCsvTable(a, *a.randomReaders));
    s.add(pairCsvTable(a));
    return s;
}

std::string randomReadersSentence(const RandomReaders& random) {
    // Without F, the reason stands alone; with F, df2 and p are read as present, giving text such
    // as "F(1, 14.2) = 3.51, p = .0821".
    if (!random.f) return "F is not defined: the areas do not vary between readers or cases";
    return "F(" + dfText(random.df1) + ", " + dfText(*random.df2) +
           ") = " + formatPicture(*random.f, "0.00") + ", " + pClause(*random.p);
}

std::string chiSquareSentence(const std::optional<double>& chiSquare, double df,
                              const std::optional<double>& p) {
    // The escapes spell the chi-square sign; without a statistic the sentence gives the reason
    // instead.
    if (!chiSquare) return "\u03c7\u00b2 is not defined: the areas do not vary over cases";
    return "\u03c7\u00b2(" + dfText(df) + ") = " + formatPicture(*chiSquare, "0.00") + ", " +
           pClause(*p);
}

std::vector<std::string> areaHeader(const ReaderStudyAnalysis& a) {
    // Header and rows come from the same areaTable, so they always agree.
    return textHeader(areaTable(a));
}

std::vector<std::vector<std::string>> areaRows(const ReaderStudyAnalysis& a) {
    return textRows(areaTable(a));
}

std::vector<std::string> pairHeader(const std::vector<TestPair>& pairs) {
    std::vector<std::string> header;
    for (const Column& c : pairColumns(pairs))
        header.push_back(c.header);
    return header;
}

std::vector<std::vector<std::string>> pairRows(const ReaderStudyAnalysis& a,
                                               const std::vector<TestPair>& pairs) {
    return textRows(pairTextTable(a, pairs));
}

std::vector<std::string> testMeanHeader() {
    std::vector<std::string> header;
    for (const Column& c : meanColumns())
        header.push_back(c.header);
    return header;
}

std::vector<std::vector<std::string>> testMeanRows(const ReaderStudyAnalysis& a,
                                                   const RandomReaders& random) {
    return textRows(meanTable(a, random));
}

std::vector<ReportLine> componentLines(const ReaderStudyAnalysis& a) {
    return textLines(componentSection(a));
}

std::vector<ReportLine> designLines(const ReaderStudyAnalysis& a) {
    // Builds the study section with no source fields, so only the design and analysis lines
    // remain.
    return textLines(studySection(a, {}));
}

std::string studyReportText(const ReaderStudyAnalysis& a, const std::vector<SourceField>& source) {
    // The whole document comes from reportReaderStudy and is rendered as text.
    return documentText(reportReaderStudy(a, source), ReportFormat::Text);
}

std::string studyReportDelimited(const ReaderStudyAnalysis& a,
                                 const std::vector<SourceField>& source, char separator) {
    // The same document rendered as CSV with the caller's separator.
    return documentText(reportReaderStudy(a, source), ReportFormat::Csv, separator);
}

} // namespace dalvira::core
