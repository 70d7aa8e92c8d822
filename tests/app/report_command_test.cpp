#include "app/report_command.h"
#include "support/worked_examples.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

struct ReportRun {
    int status;
    std::string out, err;
};

ReportRun report(const std::string& input, const std::string& format = "text") {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = dalvira::runReport("-", format, in, out, err);
    return {status, out.str(), err.str()};
}

using dalvira::test::secondExample;

std::string joined(const std::vector<std::string>& counts) {
    std::string line;
    for (const std::string& count : counts)
        line += (line.empty() ? "" : ",") + count;
    return line + "\n";
}

// The second worked example, the CT ratings, as a table file: two rows of counts.
const std::string kCtRows = joined(secondExample().normal) + joined(secondExample().abnormal);
const std::string kCt = "title,CT scans\n" + kCtRows;

TEST(ReportCommand, TextIsAlignedForReading) {
    const ReportRun run = report(kCt);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("ROC analysis: CT scans"), std::string::npos);
    EXPECT_NE(run.out.find("SE (DeLong)                   .0307   95% CI .8330 to .9534"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("4 *        .8627   .7374 to .9430"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Chi-square   .2093 on 2 df, p .9006"), std::string::npos) << run.out;
}

TEST(ReportCommand, CsvCarriesFullPrecision) {
    const ReportRun run = report(kCt, "csv");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\nse_delong,0.0307244083793"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nbinormal_df,2\n"), std::string::npos);
    EXPECT_NE(run.out.find("\n1,1,0.93022296925046"), std::string::npos);
    // Cut 1: LR+ is 1 (interval 1 to 1), LR- is 0 / 0 with no interval.
    EXPECT_NE(run.out.find(",1,1,1,undefined,none,none,0\n"), std::string::npos) << run.out;
}

TEST(ReportCommand, JsonIsValidWithTheDocumentedKeys) {
    const ReportRun run = report(kCt, "json");
    ASSERT_EQ(run.status, 0);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject o = doc.object();
    EXPECT_EQ(o["title"].toString(), "CT scans");
    EXPECT_EQ(o["normal"].toArray().size(), 5);
    EXPECT_NEAR(o["se_delong"].toDouble(), 0.030724, 5e-7);
    EXPECT_NEAR(o["ci95_delong"].toArray()[1].toDouble(), 0.953389, 1e-6);
    EXPECT_EQ(o["best_cut_youden"].toInt(), 4);
    const QJsonObject cut1 = o["cut_scores"].toArray()[0].toObject();
    EXPECT_TRUE(cut1["lr_negative"].isNull());
    EXPECT_EQ(cut1["sensitivity_ci95"].toArray().size(), 2);
    const QJsonObject fit = o["binormal"].toObject();
    EXPECT_NEAR(fit["az"].toDouble(), 0.911331, 5e-7);
    EXPECT_EQ(fit["df"].toInt(), 2);
    EXPECT_EQ(fit["thresholds"].toArray().size(), 4);
    for (const char* key : {"area", "se_hanley_mcneil", "ci95_hanley_mcneil", "z", "p"})
        EXPECT_TRUE(o.contains(key)) << key;

    // Without a fit, the binormal object holds the sentence; an SE of 0 gives null intervals.
    const ReportRun separated = report("10,5,0,0\n0,0,4,6\n", "json");
    const QJsonObject s =
        QJsonDocument::fromJson(QByteArray::fromStdString(separated.out)).object();
    EXPECT_TRUE(s["ci95_hanley_mcneil"].isNull());
    EXPECT_TRUE(s["z"].isNull());
    EXPECT_TRUE(s["binormal"].toObject()["error"].toString().contains("perfectly separated"));
    EXPECT_EQ(separated.out.find("nan"), std::string::npos);
}

TEST(ReportCommand, BadInputGivesStatusAndMessage) {
    const struct {
        const char* what;
        const char* input;
        int status;
        const char* message;
        // clang-format off
    } cases[] = {
        {"a letter", "33,6,x,11,2\n3,2,2,11,33\n", 2,
         "dalvira: standard input: line 1, field 3: \"x\" is not a whole number from 0 to 9999\n"},
        {"a negative count", "33,6,6,11,2\n3,-2,2,11,33\n", 2,
         "dalvira: standard input: line 2, field 2: \"-2\" is not a whole number from 0 to 9999\n"},
        {"five digits", "33,6,6,11,2\n3,2,2,11,12345\n", 2,
         "dalvira: standard input: line 2, field 5: \"12345\" is not a whole number from 0 to "
         "9999\n"},
        {"one row only", "33,6,6,11,2\n", 2,
         "dalvira: standard input: line 1: only one line of counts; a table needs the normal "
         "counts on one line and the abnormal counts on the next\n"},
        {"an empty file", "", 2, "dalvira: standard input is empty: nothing was given on it\n"},
        {"no data", "0,0,0,0\n0,0,0,0\n", 1, "No data. Enter data for cutscores.\n"},
        {"one category", "5\n3\n", 1, "Insufficient data. Enter data for 3 or more cutscores.\n"},
        {"two readings", "0,0,0\n0,0,0\n", 2,
         "dalvira: standard input: line 1: two lines of 3 counts can be read two ways, as normal "
         "and abnormal rows or as one line per category; start the lines with \"normal\" and "
         "\"abnormal\", or put the header \"category,normal,abnormal\" above them\n"},
        {"cases, not counts", "status,score\n1,0.5\n0,0.25\n", 2,
         "dalvira: standard input: line 2, field 2: \"0.5\" is not a whole number from 0 to 9999\n"
         "dalvira: it looks like one case a line; for raw scores use --report --scores -\n"},
        {"no normal cases", "normal,0,0,0\nabnormal,1,2,3\n", 1,
         "There are no Normal cases. Enter at least one Normal case to draw a curve.\n"},
    };
    // clang-format on
    for (const auto& c : cases) {
        const ReportRun run = report(c.input);
        EXPECT_EQ(run.status, c.status) << c.what;
        EXPECT_EQ(run.err, c.message) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
    }
    // A table Calculate warns about still gets its report, with the warning on the side.
    const ReportRun few = report("normal,5,1,0\nabnormal,1,2,6\n");
    EXPECT_EQ(few.status, 0);
    EXPECT_EQ(few.err, "3 cutpoints may not reliably define a curve. Use 5 or more if possible.\n");
    EXPECT_NE(few.out.find("Area"), std::string::npos);
}

TEST(ReportCommand, ReadsFilesAndRefusesMissingOnes) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("dalvira_report_" + std::to_string(getpid()) + ".tsv");
    std::ofstream(file)
        << "category\tnormal\tabnormal\n1\t33\t3\n2\t6\t2\n3\t6\t2\n4\t11\t11\n5\t2\t33\n";
    std::istringstream none;
    std::ostringstream out, err;
    EXPECT_EQ(dalvira::runReport(file.string(), "json", none, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("\"se_delong\": 0.0307244"), std::string::npos);
    std::filesystem::remove(file);

    std::ostringstream out2, err2;
    EXPECT_EQ(dalvira::runReport(file.string(), "text", none, out2, err2), 2);
    EXPECT_EQ(err2.str(),
              "dalvira: " + file.string() + " cannot be read: No such file or directory\n");

    // What is not a file is refused by name, before anything is read from it.
    for (const auto& [path, why] : {std::pair{"/dev/zero", "is a device, not a file"},
                                    std::pair{"/tmp", "is a folder, not a file"}}) {
        std::ostringstream out3, err3;
        EXPECT_EQ(dalvira::runReport(path, "text", none, out3, err3), 2);
        EXPECT_EQ(err3.str(), std::string("dalvira: ") + path + " " + why + "\n");
        std::ostringstream out4, err4;
        EXPECT_EQ(dalvira::runScoresReport({path, {}, 0}, "text", none, out4, err4), 2);
        EXPECT_EQ(err4.str(), std::string("dalvira: ") + path + " " + why + "\n");
    }
}

// A report that cannot be written whole is a failure, never a quiet success.
TEST(ReportCommand, AFailedWriteIsAnError) {
    std::istringstream in(kCt);
    std::ostringstream out, err;
    out.setstate(std::ios::badbit);
    EXPECT_EQ(dalvira::runReport("-", "text", in, out, err), 1);
    EXPECT_NE(err.str().find("dalvira: the report could not be written"), std::string::npos);
}

// Raw scores: the same grouping as the import dialog, then the report of that table.
TEST(ReportCommand, ScoresAreGroupedAndReported) {
    // The Hanley and McNeil ratings as one line per case, with two lines that cannot be read.
    const auto normal = dalvira::test::numbers(secondExample().normal);
    const auto abnormal = dalvira::test::numbers(secondExample().abnormal);
    std::string cases = "truth,rating\n";
    for (std::size_t r = 0; r < normal.size(); ++r) {
        for (std::int64_t i = 0; i < normal[r]; ++i)
            cases += "normal," + std::to_string(r + 1) + "\n";
        for (std::int64_t i = 0; i < abnormal[r]; ++i)
            cases += "abnormal," + std::to_string(r + 1) + "\n";
    }
    cases += "normal,\nNA,3\n";
    std::istringstream in(cases);
    std::ostringstream out, err;
    EXPECT_EQ(dalvira::runScoresReport({"-", {}, 0}, "csv", in, out, err), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    // What was read comes first, then the report of the table (standard input gives no title).
    const std::string source =
        "source_file,standard input\n"
        "source_encoding,\"UTF-8, comma-separated\"\n"
        "source_numbers,no decimal marks\n"
        "source_status_column,\"truth (named, and holds two values)\"\n"
        "source_score_column,rating (named)\n"
        "source_abnormal_status,abnormal (a coding Dalvira knows)\n"
        "source_normal_status,normal\n"
        "source_higher_scores,more abnormal (the usual direction)\n"
        "source_n_normal,58\n"
        "source_n_abnormal,51\n"
        "source_lines_skipped,2\n"
        "source_lines_skipped_by_reason,1 with no score (line 111); 1 with no status (line 112)\n"
        "source_first_lines_skipped,line 111: no score; line 112: no status\n";
    // What was read, the ungrouped analysis of the same ratings (equal to the table's), then
    // the grouped table's report.
    const std::string grouped = report(kCtRows, "csv").out;
    ASSERT_EQ(out.str().substr(0, source.size()), source);
    ASSERT_GT(out.str().size(), source.size() + grouped.size());
    EXPECT_EQ(out.str().substr(out.str().size() - grouped.size()), grouped);
    const std::string ungrouped =
        out.str().substr(source.size(), out.str().size() - source.size() - grouped.size());
    EXPECT_NE(ungrouped.find("\nn_normal,58\nn_abnormal,51\n"), std::string::npos) << ungrouped;
    EXPECT_NE(ungrouped.find("\nse_delong,0.0307244083793"), std::string::npos) << ungrouped;
}

// The scores each category spans stay with the table: in the JSON of a table file that has
// them, and of a grouping of raw scores.
TEST(ReportCommand, CategoryRangesTravelWithTheTable) {
    const ReportRun table =
        report("category,normal,abnormal,from,to\n1,5,1,0.1,0.64\n2,3,3,0.7,0.85\n3,1,5,0.9,1.2\n",
               "json");
    ASSERT_EQ(table.status, 0);
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(table.out)).object();
    EXPECT_EQ(o["category_ranges"].toArray().size(), 3);
    EXPECT_DOUBLE_EQ(o["category_ranges"].toArray()[1].toArray()[1].toDouble(), 0.85);
    EXPECT_FALSE(report(kCt, "json").out.find("category_ranges") != std::string::npos);

    std::istringstream in("status,score\n0,0.5\n0,1.5\n1,1.5\n1,2.5\n0,0.25\n1,3\n");
    std::ostringstream out, err;
    ASSERT_EQ(dalvira::runScoresReport({"-", {}, 0}, "json", in, out, err), 0) << err.str();
    const QJsonObject s = QJsonDocument::fromJson(QByteArray::fromStdString(out.str())).object();
    EXPECT_EQ(s["category_ranges"].toArray().size(), 5);
    EXPECT_TRUE(s["ungrouped"].isObject());
    EXPECT_TRUE(s["source"].isObject());
}

TEST(ReportCommand, ScoresWithoutAGroupedTableSaySoInEveryFormat) {
    // One score for every case: the ungrouped analysis stands (area .5), but its one category
    // makes no table, and each format ends by saying why.
    const std::string scores = "status,score\n0,5\n1,5\n0,5\n1,5\n";
    const std::string why = "no grouped table: Calculate stops on it";
    const auto run = [&](const char* format) {
        std::istringstream in(scores);
        std::ostringstream out, err;
        EXPECT_EQ(dalvira::runScoresReport({"-", {}, 0}, format, in, out, err), 0) << format;
        EXPECT_EQ(err.str(), "Insufficient data. Enter data for 3 or more cutscores.\n");
        return out.str();
    };
    const std::string text = run("text");
    EXPECT_NE(text.find("Ungrouped scores"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\n" + why + "\n")) << text;
    EXPECT_TRUE(run("csv").ends_with("\ngrouped_note," + why + "\n"));

    QJsonParseError error;
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(run("json")), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(json.keys().join(' ').toStdString(),
              "category_ranges grouped grouped_note source ungrouped");
    EXPECT_TRUE(json["grouped"].isNull());
    EXPECT_EQ(json["grouped_note"].toString().toStdString(), why);
    EXPECT_EQ(json["ungrouped"]["area"].toDouble(), 0.5);
}

dalvira::ScoresReportRequest scoresFrom(const std::string& file,
                                        const dalvira::core::ImportRequest& import) {
    dalvira::ScoresReportRequest request;
    request.file = file;
    request.import = import;
    return request;
}
dalvira::core::ImportRequest abnormal(const std::string& value) {
    dalvira::core::ImportRequest import;
    import.abnormal = value;
    return import;
}
dalvira::core::ImportRequest decimal(dalvira::core::DecimalMark mark) {
    dalvira::core::ImportRequest import;
    import.decimal = mark;
    return import;
}

TEST(ReportCommand, ScoresStopRatherThanGuess) {
    const struct {
        const char* what;
        std::string input;
        dalvira::ScoresReportRequest request;
        int status;
        const char* message;
        // clang-format off
    } cases[] = {
        {"an unknown coding", "group,score\nA,1\nB,2\nA,3\n", {"-", {}, 0}, 2,
         "dalvira: standard input: the status column \"group\" (column 1) holds \"A\" and \"B\"; "
         "give --abnormal VALUE to say which marks the abnormal cases\n"},
        {"the coding given", "group,score\nA,1\nB,2\nA,3\n", scoresFrom("-", abnormal("B")), 0, ""},
        {"most lines unreadable", "status,score\n0,1\n1,2\n0,a\n1,b\n0,c\n1,d\n0,e\n", {"-", {}, 0}, 1,
         "dalvira: standard input: 5 of 7 lines of cases cannot be read, so the columns cannot be "
         "what was taken:\n  line 4: \"a\" is not a number\n  line 5: \"b\" is not a number\n"
         "  line 6: \"c\" is not a number\n  line 7: \"d\" is not a number\n"
         "  line 8: \"e\" is not a number\n"},
        {"an empty standard input", "", {"-", {}, 0}, 2,
         "dalvira: standard input is empty: nothing was given on it\n"},
        {"decimal commas in a comma file", "status,score\n0,0,62\n1,-0,91\n", {"-", {}, 0}, 2,
         "dalvira: standard input has 3 fields on line 2 (\"0,0,62\"), more than the 2 columns "
         "its header names; a value holding a comma, a decimal comma too, must be in quotes\n"},
        {"a quote left open", "status,score\n0,0.5\n1,\"0.7\n0,0.2\n1,0.9\n", {"-", {}, 0}, 2,
         "dalvira: standard input has a quote on line 3 that is never closed\n"},
        {"NUL bytes after the first 64 KB", std::string(70000, '\n') + "status,score\n0,1\n1,2\n" +
         std::string(3, '\0'), {"-", {}, 0}, 2,
         "dalvira: standard input holds NUL bytes, so it is not a text file\n"},
        {"numbers that read two ways", "status;score\n0;1.200\n1;1.476\n0;2.381\n1;3.100\n",
         {"-", {}, 0}, 2,
         "dalvira: standard input: the score column \"score\" (column 2) can be read two ways: "
         "\"1.200\" (line 2) reads 1.2 with a decimal point, 1200 with a decimal comma; \"1.476\" "
         "(line 3) reads 1.476 with a decimal point, 1476 with a decimal comma; \"2.381\" (line 4) "
         "reads 2.381 with a decimal point, 2381 with a decimal comma; give --decimal point or "
         "--decimal comma\n"},
        {"the mark given", "status;score\n0;1.200\n1;1.476\n0;2.381\n1;3.100\n",
         scoresFrom("-", decimal(dalvira::core::DecimalMark::Comma)), 0, ""},
        {"a status beside the two", "status,score\nyes,3\nno,1\nYES,4\nHealthy,2\nno,5\n",
         {"-", {}, 0}, 2,
         "dalvira: standard input: the status column \"status\" (column 1) holds \"yes\" and "
         "\"no\", and beside them \"Healthy\" (1 line, line 5); give --leave-out-other to leave "
         "those lines out\n"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.input);
        std::ostringstream out, err;
        EXPECT_EQ(dalvira::runScoresReport(c.request, "text", in, out, err), c.status);
        if (c.status) {
            EXPECT_EQ(err.str(), c.message);
        }
        EXPECT_EQ(out.str().empty(), c.status != 0);
    }
}

// Thousands grouped as an English spreadsheet writes them in a tab file: 1,200 is twelve hundred,
// and every format says how the numbers were read.
TEST(ReportCommand, ScoresAreReadAsTheColumnBearsThemOut) {
    const std::string scores = "status\tscore\n0\t950\n0\t800\n0\t1,100\n0\t1,300\n1\t1,200\n"
                               "1\t2,100\n1\t1,500\n1\t900\n";
    const auto run = [&](const char* format) {
        std::istringstream in(scores);
        std::ostringstream out, err;
        EXPECT_EQ(dalvira::runScoresReport({"-", {}, 0}, format, in, out, err), 0) << format;
        return out.str();
    };
    const std::string how = "decimal point, commas grouping thousands (the layout of its numbers)";
    const std::string text = run("text");
    EXPECT_NE(text.find("Numbers               " + how + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Area (Mann-Whitney)             .7500"), std::string::npos) << text;
    EXPECT_NE(run("csv").find("\nsource_numbers,\"" + how + "\"\n"), std::string::npos);
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(run("json"))).object();
    EXPECT_EQ(json["source"]["numbers"].toString().toStdString(), how);
    EXPECT_DOUBLE_EQ(json["ungrouped"]["area"].toDouble(), 0.75);
}

// Status values in any letter case are one; values beside them are left out when asked, and
// every report lists the lines left out by reason.
TEST(ReportCommand, OtherStatusValuesAreLeftOutWhenAsked) {
    dalvira::core::ImportRequest leave;
    leave.leaveOutOther = true;
    std::istringstream in("status,score\nyes,3\nno,1\nYES,4\nHealthy,2\nno,5\nYes,6\n");
    std::ostringstream out, err;
    ASSERT_EQ(dalvira::runScoresReport(scoresFrom("-", leave), "text", in, out, err), 0)
        << err.str();
    for (const char* line :
         {"Letter case           \"yes\" also written \"YES\", \"Yes\" (values "
          "differing only in letter case are one)\n",
          "Normal cases read     2\nAbnormal cases read   3\n", "Lines left out        1\n",
          "Left out              1 with the status \"Healthy\" (line 5)\n"})
        EXPECT_NE(out.str().find(line), std::string::npos) << line << out.str();
}

} // namespace
