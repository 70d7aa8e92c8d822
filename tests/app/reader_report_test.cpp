/*
 * Runs the reader-study report on the study file whose path the build gives in
 * DALVIRA_READER_STUDY_FILE, and on small studies written in the test. It checks the text a paper
 * would quote, the JSON layout, the CSV precision and the exact stop messages. studyReport feeds a
 * study through standard input ("-") and captures status, output and error; by default it uses
 * DeLong covariance and lets the report find its own columns. The last test takes another way in:
 * three score columns of one file, sent through runScoresReport, come out as one reader's three
 * tests.
 */
#include "app/reader_report.h"
#include "app/report_command.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

struct ReportRun {
    int status;
    std::string out, err;
};

// Reads the whole study file in binary mode, so its bytes and line endings reach the reader as
// they are on disk.
std::string studyBytes() {
    std::ifstream file(DALVIRA_READER_STUDY_FILE, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The request's "-" makes the report read from in. An empty StudyRequest leaves the column names
// and the abnormal coding for the report to find, as the "case (named)" source below shows.
ReportRun
studyReport(const std::string& input, const std::string& format = "text",
            dalvira::core::StudyCovariance covariance = dalvira::core::StudyCovariance::DeLong,
            const dalvira::core::StudyRequest& columns = {}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status =
        dalvira::runReaderStudyReport({"-", columns, covariance}, format, in, out, err);
    return {status, out.str(), err.str()};
}

// A parse failure is recorded as a test failure, but an object is still returned, so the later key
// checks fail one by one instead of stopping the test.
QJsonObject parsed(const std::string& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

// Each quoted piece must appear verbatim, spaces and newlines included, so any change in column
// widths or rounding shows up here. The jackknife run changes only the covariance, and the F
// test's denominator df moves from 15.07 to 15.26.
TEST(ReaderReport, TextGivesTheSentencesAPaperQuotes) {
    const ReportRun run = studyReport(studyBytes());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    for (const char* part : {
             "Cases                     114 (69 normal, 45 abnormal)\n",
             "Reader      1      2\n1       .9196  .9478\n",
             "Mean    .8970  .9408\n",
             "F(1, 15.07) = 4.48, p = .0512\n",
             "1 - 2      -.0438  .0207  -2.118  15.07  .0512  -.0879 to .0003\n",
             "1         .8970  .0331   12.6  .8253 to .9687\n",
             "\u03c7\u00b2(1) = 5.55, p = .0185\n",
             "MS(T*R)                           0.000551031\n",
         })
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    const ReportRun jackknife =
        studyReport(studyBytes(), "text", dalvira::core::StudyCovariance::Jackknife);
    EXPECT_NE(jackknife.out.find("F(1, 15.26) = 4.46, p = .0517\n"), std::string::npos)
        << jackknife.out;
    EXPECT_NE(jackknife.out.find("Covariance of the areas   jackknife over cases\n"),
              std::string::npos);
}

// QJsonObject::keys() returns keys in sorted order, which is why each expected key list is
// alphabetical. one_reader is null because this study has several readers; the three-column test
// below shows the reverse.
TEST(ReaderReport, JsonHasTheDocumentedLayout) {
    const ReportRun run =
        studyReport(studyBytes(), "json", dalvira::core::StudyCovariance::Jackknife);
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject top = parsed(run.out);
    EXPECT_EQ(top["source"].toObject()["case_column"].toString(), "case (named)");
    const QJsonObject r = top["readers"].toObject();
    EXPECT_EQ(r["tests"].toArray(), QJsonArray({"1", "2"}));
    EXPECT_EQ(r["readers"].toArray().size(), 5);
    EXPECT_EQ(r["n_normal"].toInt(), 69);
    EXPECT_EQ(r["n_abnormal"].toInt(), 45);
    EXPECT_EQ(r["covariance"].toString(), "jackknife");
    const QJsonObject first = r["auc"].toArray()[0].toObject();
    EXPECT_EQ(first["test"].toString(), "1");
    EXPECT_EQ(first["reader"].toString(), "1");
    EXPECT_NEAR(first["auc"].toDouble(), 0.919646, 5e-7);
    const QJsonObject v = r["variance_components"].toObject();
    EXPECT_EQ(v.keys(), QStringList({"cov1", "cov2", "cov3", "ms_t", "ms_tr", "var"}));
    const QJsonObject random = r["random_readers"].toObject();
    EXPECT_NEAR(random["f"].toDouble(), 4.456319, 5e-7);
    EXPECT_EQ(random["df1"].toDouble(), 1);
    EXPECT_NEAR(random["df2"].toDouble(), 15.2597, 5e-5);
    EXPECT_NEAR(random["p"].toDouble(), 0.051666, 5e-7);
    const QJsonObject pair = random["pairs"].toArray()[0].toObject();
    EXPECT_EQ(pair.keys(),
              QStringList({"ci95", "df", "difference", "first", "p", "se", "second", "t"}));
    EXPECT_NEAR(pair["ci95"].toArray()[0].toDouble(), -0.087959, 5e-7);
    const QJsonObject test = random["tests"].toArray()[1].toObject();
    EXPECT_EQ(test.keys(), QStringList({"auc", "ci95", "df", "se", "test"}));
    const QJsonObject fixed = r["fixed_readers"].toObject();
    EXPECT_NEAR(fixed["chisq"].toDouble(), 5.475953, 5e-7);
    EXPECT_EQ(fixed["df"].toDouble(), 1);
    EXPECT_NEAR(fixed["p"].toDouble(), 0.019280, 5e-7);
    EXPECT_EQ(fixed["pairs"].toArray()[0].toObject().keys(),
              QStringList({"ci95", "difference", "first", "p", "se", "second", "z"}));
    EXPECT_TRUE(r["one_reader"].isNull());
}

// The CSV pieces carry far more digits than the text's four places: the first area is .9196 in
// text against 0.9196457 here, and the DeLong F is 4.48 against 4.4848543.
TEST(ReaderReport, CsvCarriesFullPrecision) {
    const ReportRun run = studyReport(studyBytes(), "csv");
    ASSERT_EQ(run.status, 0);
    for (const char* part : {"\ncovariance,delong\n", "\nrandom_f,4.4848543", "\nrandom_df1,1\n",
                             "\ntest,reader,auc\n1,1,0.9196457", "\n1,0.8970370370370373,",
                             "\nrandom_readers,1,2,-0.0438003", "\nfixed_readers,1,2,"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
}

TEST(ReaderReport, StopsWithTheReasonAndStatus) {
    const std::string header = "reader,test,case,truth,rating\n";
    // Builds a fully crossed study: 2 readers by 2 tests by 4 cases is 16 lines. Cases a and b
    // (below 'c') have truth 0 and c and d truth 1. Case b is rated 2 and the rest 1.
    std::string full = header;
    for (const char* reader : {"1", "2"})
        for (const char* test : {"1", "2"})
            for (const char* c : {"a", "b", "c", "d"})
                full += std::string(reader) + "," + test + "," + c + "," + (*c < 'c' ? "0" : "1") +
                        "," + (*c == 'b' ? "2" : "1") + "\n";
    struct Case {
        const char* what;
        std::string input;
        int status;
        std::string err;
    };
    // Cutting the text at the last "2,2,d" drops exactly the final line, the one reading of reader
    // 2, test 2, case d, so the report must name that one reading. In this table, status 1 marks a
    // design that cannot be analysed, and status 2 marks input that is empty or needs an option
    // from the user.
    const Case cases[] = {
        {"a missing reading", full.substr(0, full.rfind("2,2,d")), 1,
         "dalvira: standard input: the design is not fully crossed (every reader rates every case "
         "with every test): 1 reading is missing: reader \"2\", test \"2\", case \"d\"\n"},
        {"a column to give", "reader,test,id,truth,rating\n1,1,a,0,1\n", 2,
         "dalvira: standard input: no column is named \"case\" (the columns: \"reader\", "
         "\"test\", \"id\", \"truth\", \"rating\"); give --case COLUMN\n"},
        {"a coding to give", header + "1,1,a,x,1\n1,1,b,y,1\n", 2,
         "dalvira: standard input: the truth column \"truth\" holds \"x\" and \"y\": which marks "
         "the abnormal cases cannot be told; give --abnormal VALUE to say which marks the "
         "abnormal cases\n"},
        {"nothing", "", 2, "dalvira: standard input is empty\n"},
        {"a decimal mark to give", header + "1,1,a,0,\"1,250\"\n1,1,b,0,\"2,500\"\n", 2,
         "dalvira: standard input: the rating column \"rating\" can be read two ways: \"1,250\" "
         "(line 2) reads 1250 with a decimal point, 1.25 with a decimal comma; \"2,500\" (line "
         "3) reads 2500 with a decimal point, 2.5 with a decimal comma; give --decimal point or "
         "--decimal comma\n"},
    };
    for (const Case& c : cases) {
        const ReportRun run = studyReport(c.input);
        EXPECT_EQ(run.status, c.status) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_EQ(run.err, c.err) << c.what;
    }
    // Given, the columns and the coding are taken.
    dalvira::core::StudyRequest given;
    // Given columns are taken in the order reader, test, case, truth, rating, so "id" serves as
    // the case column that the second case above had to ask for.
    given.columns = {"reader", "test", "id", "truth", "rating"};
    given.abnormal = "y";
    // With the comma mark given, the quoted "1,250" reads 1.25 and no longer raises the question
    // of the last case above.
    given.decimal = dalvira::core::DecimalMark::Comma;
    const ReportRun run =
        studyReport("reader,test,id,truth,rating\n1,1,a,x,1\n1,1,b,y,2\n1,1,c,x,1\n1,1,d,y,3\n"
                    "1,2,a,x,2\n1,2,b,y,2\n1,2,c,x,1\n1,2,d,y,\"1,250\"\n",
                    "text", dalvira::core::StudyCovariance::DeLong, given);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Abnormal cases            y (given)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("decimal comma (given)"), std::string::npos) << run.out;
}

// Three score columns of one file: one reader's three tests, by DeLong's test with Holm's
// adjusted pairs.
TEST(ReaderReport, ThreeScoreColumnsAreComparedTogether) {
    // Eight cases: the first value is the status, four 0s then four 1s, and a, b and c are three
    // scores for the same cases.
    std::string file = "status,a,b,c\n";
    const int scores[][4] = {{0, 1, 2, 1}, {0, 2, 1, 3}, {0, 3, 3, 2}, {0, 4, 2, 1},
                             {1, 5, 4, 2}, {1, 3, 5, 4}, {1, 6, 3, 3}, {1, 4, 6, 1}};
    for (const auto& s : scores)
        file += std::to_string(s[0]) + "," + std::to_string(s[1]) + "," + std::to_string(s[2]) +
                "," + std::to_string(s[3]) + "\n";
    // runScoresReport reads request.file by name, so the cases go to a temporary file and in stays
    // empty.
    const std::string path = ::testing::TempDir() + "three_tests.csv";
    std::ofstream(path) << file;
    std::istringstream in;
    std::ostringstream out, err;
    dalvira::ScoresReportRequest request;
    request.file = path;
    request.import.scores = {"a", "b", "c"};
    ASSERT_EQ(dalvira::runScoresReport(request, "json", in, out, err), 0) << err.str();
    const QJsonObject top = parsed(out.str());
    EXPECT_EQ(top["source"].toObject()["score_column"].toString(), "a, b, c (given)");
    // Read as scores, as every report of a score file says.
    EXPECT_EQ(top["source"].toObject()["reading"].toString(), "scores");
    const QJsonObject r = top["readers"].toObject();
    EXPECT_EQ(r["tests"].toArray(), QJsonArray({"a", "b", "c"}));
    EXPECT_TRUE(r["random_readers"].isNull());
    const QJsonObject one = r["one_reader"].toObject();
    // Three tests compared at once give 3 - 1 = 2 df, and the 3 pairs are every two of the three.
    EXPECT_EQ(one["df"].toDouble(), 2);
    EXPECT_GT(one["chisq"].toDouble(), 0);
    const QJsonArray pairs = one["pairs"].toArray();
    ASSERT_EQ(pairs.size(), 3);
    // Holm's adjustment can only raise a p, so each adjusted p is at least its raw p.
    for (const auto& pair : pairs)
        EXPECT_GE(pair.toObject()["p_holm"].toDouble(), pair.toObject()["p"].toDouble());
    std::ostringstream text;
    // The same request runs again in text. The file is still on disk and is removed only after
    // this last run.
    ASSERT_EQ(dalvira::runScoresReport(request, "text", in, text, err), 0);
    EXPECT_NE(text.str().find("Tests compared on the same cases\n"), std::string::npos);
    EXPECT_NE(text.str().find("Reading                   scores\n"), std::string::npos);
    EXPECT_NE(text.str().find("Tests  Difference     SE       z      p  p (Holm)"),
              std::string::npos)
        << text.str();
    std::remove(path.c_str());
}

} // namespace
