/*
 * Drives the three report commands from outside. runReport reads a table of counts,
 * runScoresReport reads one case a line, and runCompareReport reads two files side by side. Each
 * writes text, CSV or JSON to one stream and messages to another, and returns a status. Input
 * comes from strings on standard input ("-") or from temporary files named with the process id,
 * which each test removes. The tests check figures from the second worked example, exact error
 * messages with statuses 1 and 2, that every report states how each file was read and which rules
 * it used, and that odd file names cannot put invalid UTF-8 or control characters into the output.
 */
#include "app/report_command.h"
#include "support/worked_examples.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace {

// Status, standard output and standard error of one report run, kept as strings.
struct ReportRun {
    int status;
    std::string out, err;
};

// Runs the table report with the input as standard input ("-"); the format defaults to text.
ReportRun report(const std::string& input, const std::string& format = "text") {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = dalvira::runReport("-", format, in, out, err);
    return {status, out.str(), err.str()};
}

using dalvira::test::secondExample;

// Joins counts with commas and ends the line: {"33","6","6"} gives "33,6,6\n", and no counts give
// "\n".
std::string joined(const std::vector<std::string>& counts) {
    std::string line;
    for (const std::string& count : counts)
        line += (line.empty() ? "" : ",") + count;
    return line + "\n";
}

// The second worked example, the CT ratings, as a table file: two rows of counts.
const std::string kCtRows = joined(secondExample().normal) + joined(secondExample().abnormal);
// The first line names the title, which the text report shows as "ROC analysis: CT scans". kCtRows
// alone gives the same table with no title.
const std::string kCt = "title,CT scans\n" + kCtRows;

TEST(ReportCommand, TextIsAlignedForReading) {
    const ReportRun run = report(kCt);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("ROC analysis: CT scans"), std::string::npos);
    // Text rounds to four places and drops the leading zero, so the SE 0.0307244 prints as .0307.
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

// An undefined ratio, such as cut 1's LR-, is null in JSON rather than a number, and every listed
// key must be present.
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
    // The best cut is given as its cut number, 4, the one the text report marks with "*".
    EXPECT_EQ(o["best_cut_youden"].toInt(), 4);
    const QJsonObject cut1 = o["cut_scores"].toArray()[0].toObject();
    EXPECT_TRUE(cut1["lr_negative"].isNull());
    EXPECT_EQ(cut1["sensitivity_ci95"].toArray().size(), 2);
    const QJsonObject fit = o["binormal"].toObject();
    EXPECT_NEAR(fit["az"].toDouble(), 0.911331, 5e-7);
    EXPECT_EQ(fit["df"].toInt(), 2);
    // Five categories have four thresholds between them, and the fit's df is 2.
    EXPECT_EQ(fit["thresholds"].toArray().size(), 4);
    for (const char* key : {"area", "se_hanley_mcneil", "ci95_hanley_mcneil", "z", "mann_whitney_z",
                            "mann_whitney_p", "mann_whitney_p_method", "warnings", "methods"})
        EXPECT_TRUE(o.contains(key)) << key;
    // The Wald z is a distance, not a test: no p is given for it.
    EXPECT_FALSE(o.contains("p"));

    // Without a fit, the binormal object holds the sentence; an SE of 0 gives null intervals.
    const ReportRun separated = report("10,5,0,0\n0,0,4,6\n", "json");
    // Counts 10,5,0,0 and 0,0,4,6 put every normal case in categories 1-2 and every abnormal one
    // in 3-4. The area is 1 and its SE 0, so z and the interval are null, the binormal object
    // carries an error, and no "nan" text reaches the output.
    const QJsonObject s =
        QJsonDocument::fromJson(QByteArray::fromStdString(separated.out)).object();
    EXPECT_TRUE(s["ci95_hanley_mcneil"].isNull());
    EXPECT_TRUE(s["z"].isNull());
    EXPECT_TRUE(s["binormal"].toObject()["error"].toString().contains("perfectly separated"));
    EXPECT_EQ(separated.out.find("nan"), std::string::npos);
}

// Status 2 marks input that cannot be read as a table, with a "dalvira:" message saying where.
// Status 1 marks a table that is read but refused, with the message alone. In every case nothing
// goes to standard output.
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
         "dalvira: standard input: line 1: the columns \"status\" and \"score\" look like a status "
         "and a score: a file of cases, not a table of counts\n"
         "dalvira: it looks like one case a line; for raw scores use --report --scores -\n"},
        {"no normal cases", "normal,0,0,0\nabnormal,1,2,3\n", 1,
         "There are no Normal cases. Enter at least one Normal case to draw a curve.\n"},
    };
    // clang-format on
    for (const auto& c : cases) {
        const ReportRun run = report(c.input);
        EXPECT_EQ(run.status, c.status) << c.what;
        // The whole error text is compared, so wording, quoting and the final newline all count.
        EXPECT_EQ(run.err, c.message) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
    }
    // A table Calculate warns about still gets its report, with the warning on the side.
    const ReportRun few = report("normal,5,1,0\nabnormal,1,2,6\n");
    EXPECT_EQ(few.status, 0);
    EXPECT_EQ(few.err, "3 cutpoints may not reliably define a curve. Use 5 or more if possible.\n");
    EXPECT_NE(few.out.find("Area"), std::string::npos);
}

// A tab-separated file with a header and one line per category; it gives the DeLong SE .0307244,
// the same figure as the CT table above.
TEST(ReportCommand, ReadsFilesAndRefusesMissingOnes) {
    // The process id in the name keeps concurrent runs of the suite from sharing one file.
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
    // After removal the same path fails with status 2, and the system's reason is appended to the
    // message.
    EXPECT_EQ(dalvira::runReport(file.string(), "text", none, out2, err2), 2);
    EXPECT_EQ(err2.str(),
              "dalvira: " + file.string() + " cannot be read: No such file or directory\n");

    // What is not a file is refused by name, before anything is read from it.
    for (const auto& [path, why] : {std::pair{"/dev/zero", "is a device, not a file"},
                                    std::pair{"/tmp", "is a folder, not a file"}}) {
        // Both commands refuse by kind, so /dev/zero, which never runs out of bytes, is never
        // read.
        std::ostringstream out3, err3;
        EXPECT_EQ(dalvira::runReport(path, "text", none, out3, err3), 2);
        EXPECT_EQ(err3.str(), std::string("dalvira: ") + path + " " + why + "\n");
        std::ostringstream out4, err4;
        // {path, {}, 0} fills the scores request's file, import options and categories, in that
        // order.
        EXPECT_EQ(dalvira::runScoresReport({path, {}, 0}, "text", none, out4, err4), 2);
        EXPECT_EQ(err4.str(), std::string("dalvira: ") + path + " " + why + "\n");
    }
}

// A report that cannot be written whole is a failure, never a quiet success.
TEST(ReportCommand, AFailedWriteIsAnError) {
    std::istringstream in(kCt);
    std::ostringstream out, err;
    // With badbit set before the run, every write to out fails, so the run must return 1 and say
    // so on err.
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
    // Expands the counts into one line per case: for category r+1, normal[r] lines "normal,r+1"
    // and abnormal[r] lines "abnormal,r+1". A count of 3 normals in category 1 gives three
    // "normal,1" lines.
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
        "source_reading,scores\n"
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
    const std::string tableFile = report(kCtRows, "csv").out;
    // The table report's CSV begins with its source block, which ends at the first blank line.
    // Skipping past "\n\n" leaves the grouped part that the scores report must end with.
    const std::string grouped = tableFile.substr(tableFile.find("\n\n") + 2); // not its source
    ASSERT_EQ(out.str().substr(0, source.size()), source);
    ASSERT_GT(out.str().size(), source.size() + grouped.size());
    EXPECT_EQ(out.str().substr(out.str().size() - grouped.size()), grouped);
    // Between the source block and the grouped tail lies the ungrouped analysis, which must count
    // the same 58 and 51 cases and give the table's DeLong SE.
    const std::string ungrouped =
        out.str().substr(source.size(), out.str().size() - source.size() - grouped.size());
    EXPECT_NE(ungrouped.find("\nn_normal,58\nn_abnormal,51\n"), std::string::npos) << ungrouped;
    EXPECT_NE(ungrouped.find("\nse_delong,0.0307244083793"), std::string::npos) << ungrouped;
}

// The scores each category spans stay with the table: in the JSON of a table file that has
// them, and of a grouping of raw scores.
TEST(ReportCommand, CategoryRangesTravelWithTheTable) {
    // The from and to columns give each category's score span, kept as category_ranges; index
    // [1][1] is category 2's upper bound, 0.85.
    const ReportRun table =
        report("category,normal,abnormal,from,to\n1,5,1,0.1,0.64\n2,3,3,0.7,0.85\n3,1,5,0.9,1.2\n",
               "json");
    ASSERT_EQ(table.status, 0);
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(table.out)).object();
    EXPECT_EQ(o["category_ranges"].toArray().size(), 3);
    EXPECT_DOUBLE_EQ(o["category_ranges"].toArray()[1].toArray()[1].toDouble(), 0.85);
    EXPECT_FALSE(report(kCt, "json").out.find("category_ranges") != std::string::npos);

    // Six cases with five distinct scores (0.25, 0.5, 1.5, 2.5 and 3) group into five categories,
    // each with its range.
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
    // Every format reads a fresh stream of the same input. The status stays 0 even though
    // Calculate's message goes to err.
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
    // keys() are sorted, so this string lists every top-level key exactly once; grouped is
    // present, as null, beside its note.
    EXPECT_EQ(json.keys().join(' ').toStdString(),
              "category_ranges grouped grouped_note source ungrouped");
    EXPECT_TRUE(json["grouped"].isNull());
    EXPECT_EQ(json["grouped_note"].toString().toStdString(), why);
    EXPECT_EQ(json["ungrouped"]["area"].toDouble(), 0.5);
}

// These helpers each fill one field of a request and leave the rest at their defaults, for the
// cases below.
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

// Where a column, coding or decimal mark cannot be settled from the data, the run stops with
// status 2 and names the option that settles it. Paired cases show the same input passing once
// that option is given. The message is compared only when the status is nonzero, and standard
// output must be empty exactly then. The 70000 newlines put the NUL bytes past the first 65536
// bytes, so the check has to reach beyond the start of the input.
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
        {"no status", "a,b\n1,2\n3,4\n5,6\n", {"-", {}, 0}, 2,
         "dalvira: standard input: no column holds a status (two values, one for the normal "
         "cases and one for the abnormal); give --status COLUMN\n"},
        {"several score columns", "id,age,pct,sepsis\n1,20,1.5,0\n2,31,2.5,1\n3,45,0.5,0\n",
         {"-", {}, 0}, 2,
         "dalvira: standard input: more than one column could hold the score (\"age\" (column "
         "2), \"pct\" (column 3)); give --score COLUMN\n"},
        {"several status values beside the two",
         "status,score\nyes,3\nno,1\nyes,4\nmaybe,2\nno,5\nmaybe,6\nyes,1\nno,2\nx,3\nyes,2\n",
         {"-", {}, 0}, 2,
         "dalvira: standard input: the status column \"status\" (column 1) holds \"yes\" and "
         "\"no\", and beside them \"maybe\" (2 lines, the first on line 5) and \"x\" (1 line, line "
         "10); give --leave-out-other to leave those lines out\n"},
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

// A header is read by its words, in any order, or the file is refused; cases are never counts.
TEST(ReportCommand, HeadersAreReadByTheirWords) {
    // Header words are matched whatever their order and letter case. "Abnormal cases,Normal cases"
    // therefore takes the abnormal counts from the first column without error, and the layout line
    // names the columns as read.
    const ReportRun swapped = report("Abnormal cases,Normal cases\n3,33\n2,6\n2,6\n11,11\n33,2\n");
    EXPECT_EQ(swapped.status, 0) << swapped.err;
    EXPECT_NE(swapped.out.find("Area (trapezoidal)            .8932"), std::string::npos)
        << swapped.out;
    EXPECT_NE(swapped.out.find("Layout                columns named in the header: abnormal, "
                               "normal"),
              std::string::npos)
        << swapped.out;

    // A total column is read and set aside: the counts keep only the normal and abnormal columns.
    const ReportRun total = report("category,normal,abnormal,total\n1,5,2,7\n2,1,6,7\n", "json");
    ASSERT_EQ(total.status, 0) << total.err;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(total.out)).object();
    EXPECT_EQ(o["normal"].toArray(), (QJsonArray{5, 1}));
    EXPECT_EQ(o["abnormal"].toArray(), (QJsonArray{2, 6}));

    // A header word that names no known column refuses the whole file with status 2, pointing at
    // its field.
    const ReportRun unknown = report("normal,abnormal,notes\n33,3\n6,2\n6,2\n11,11\n2,33\n");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("line 1, field 3: the header names a column \"notes\""),
              std::string::npos)
        << unknown.err;
}

// A scratch folder for files the report reads by name.
struct Folder {
    // One folder per process, created on construction and removed with everything in it on
    // destruction, so files written through it go away with the test.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("dalvira_report_files_" + std::to_string(getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }
    // Writes in binary mode, so the bytes land unchanged, and returns the full path for the
    // commands to open.
    std::string write(const std::string& name, const std::string& text) const {
        const std::string file = (path / name).string();
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
};

// Ten cases rated 1 to 9: 49 of 50 pairs are ranked right (area .98), which read by position as
// a table of ten categories gives .55.
const std::string kTenCases = "truth,rating\n0,1\n1,5\n0,2\n1,6\n0,3\n1,7\n0,4\n1,8\n0,5\n1,9\n";

// Parses a report's JSON. On a parse error it records a test failure with the text and returns an
// empty object.
QJsonObject jsonOf(const std::string& text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << text;
    return doc.object();
}

// A scores file given to runReport is refused with status 2 and a hint that names the same path
// with --report --scores.
TEST(ReportCommand, EveryReportSaysHowEachFileWasRead) {
    // The folder's destructor removes both files when the test ends.
    const Folder folder;
    const std::string table = folder.write("ct.csv", kCt);
    const std::string cases = folder.write("cases.csv", kTenCases);
    std::istringstream none;

    // Scores opened as a table are refused, pointing to the reading that fits them.
    std::ostringstream out, err;
    EXPECT_EQ(dalvira::runReport(cases, "text", none, out, err), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("for raw scores use --report --scores " + cases), std::string::npos)
        << err.str();

    using Report = std::function<int(std::ostream&, std::ostream&)>;
    // Wraps one run: it must return 0, and its standard output is returned.
    const auto run = [](const Report& report) {
        std::ostringstream o, e;
        EXPECT_EQ(report(o, e), 0) << e.str();
        return o.str();
    };
    const QJsonObject tableJson = jsonOf(
        run([&](auto& o, auto& e) { return dalvira::runReport(table, "json", none, o, e); }));
    EXPECT_EQ(tableJson["source"]["reading"].toString(), "table");
    EXPECT_EQ(tableJson["source"]["layout"].toString(), "two rows of counts, normal then abnormal");
    EXPECT_EQ(tableJson["source"]["file"].toString().toStdString(), table);
    const QJsonObject scoresJson = jsonOf(run([&](auto& o, auto& e) {
        return dalvira::runScoresReport({cases, {}, 0}, "json", none, o, e);
    }));
    EXPECT_EQ(scoresJson["source"]["reading"].toString(), "scores");

    // Compared, each file has the reading that fits it, and says so in every format.
    const auto compare = [&](const char* format) {
        return run([&](auto& o, auto& e) {
            return dalvira::runCompareReport({table, cases}, format, none, o, e);
        });
    };
    // The comparison's second area, .98, equals the scores file's own area. This shows the scores
    // were not read by position as a table, which would give .55.
    const QJsonObject compared = jsonOf(compare("json"));
    EXPECT_EQ(compared["first"]["source"]["reading"].toString(), "table");
    EXPECT_EQ(compared["second"]["source"]["reading"].toString(), "scores");
    EXPECT_DOUBLE_EQ(compared["comparison"]["area"][1].toDouble(), 0.98);
    EXPECT_DOUBLE_EQ(compared["second"]["area"].toDouble(), 0.98);
    const std::string text = compare("text");
    EXPECT_NE(text.find("Reading               table\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Reading               scores\n"), std::string::npos) << text;
    const std::string csv = compare("csv");
    EXPECT_NE(csv.find("\nsource_reading,table\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\nsource_reading,scores\n"), std::string::npos) << csv;
}

// Valid UTF-8, and no control character but the layout's own line breaks.
void expectTrustworthy(const std::string& text, const char* what) {
    // Decodes the whole text as UTF-8 and fails on any decoding error. It then fails on the first
    // byte below 0x20 other than '\n', so a tab or carriage return fails too. The loop stops after
    // one failure, so a long text reports only once.
    QStringDecoder utf8(QStringDecoder::Utf8);
    [[maybe_unused]] const QString decoded = utf8(QByteArray::fromStdString(text));
    EXPECT_FALSE(utf8.hasError()) << what;
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n') {
            ADD_FAILURE() << what << " holds the control character "
                          << int(static_cast<unsigned char>(c));
            break;
        }
}

// The file name holds a byte that is not valid UTF-8 and an escape character.
TEST(ReportCommand, FileNamesCannotSpoilTheOutput) {
    const Folder folder;
    // A name from a Windows-1252 system, with an escape sequence that would clear a terminal.
    const std::string cases = folder.write("caf\xE9 \x1b[2J.csv", kTenCases);
    const std::string table = folder.write("ct.csv", kCt);
    std::istringstream none;
    // Each of the three formats is checked both for the scores report alone and for a comparison
    // with the CT table.
    for (const char* format : {"text", "csv", "json"}) {
        std::ostringstream out, err;
        ASSERT_EQ(dalvira::runScoresReport({cases, {}, 0}, format, none, out, err), 0) << err.str();
        expectTrustworthy(out.str(), format);
        std::ostringstream compared, compareErr;
        ASSERT_EQ(dalvira::runCompareReport({table, cases}, format, none, compared, compareErr), 0)
            << compareErr.str();
        expectTrustworthy(compared.str(), format);
    }
    std::ostringstream out, err;
    ASSERT_EQ(dalvira::runScoresReport({cases, {}, 0}, "json", none, out, err), 0);
    const QJsonObject json = jsonOf(out.str());
    // The name as Windows-1252 reads it, and a word that it is not UTF-8.
    EXPECT_TRUE(
        json["source"]["file"].toString().endsWith(QString::fromUtf8("caf\u00e9 \x1b[2J.csv")))
        << json["source"]["file"].toString().toStdString();
    EXPECT_EQ(json["source"]["file_name"].toString(), "not UTF-8; shown read as Windows-1252");
    // The title is the file name without ".csv". The escape character survives in the parsed
    // value, so the JSON text must have carried it escaped to pass expectTrustworthy above.
    EXPECT_EQ(json["title"].toString(), QString::fromUtf8("caf\u00e9 \x1b[2J"));

    // Messages on the terminal show the name escaped too.
    std::ostringstream none1, message;
    // runReport refuses this scores file with status 2, and its message must itself pass the same
    // check.
    EXPECT_EQ(dalvira::runReport(cases, "text", none, none1, message), 2);
    expectTrustworthy(message.str(), "message");
    // In the message, the name's é appears as UTF-8 bytes and the escape character as the visible
    // text \x1b.
    EXPECT_NE(message.str().find("caf\xC3\xA9 \\x1b[2J.csv"), std::string::npos) << message.str();
}

} // namespace

namespace {

// Parses JSON, adding the text to the failure message on a parse error; an empty object is
// returned then.
QJsonObject parsed(const std::string& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << json;
    return doc.object();
}

// Runs the scores report with the cases as standard input. categories fills the request's third
// field and stays 0 unless a test asks for a number of groups.
ReportRun scoresReport(const std::string& cases, const std::string& format = "json",
                       int categories = 0) {
    std::istringstream in(cases);
    std::ostringstream out, err;
    const int status = dalvira::runScoresReport({"-", {}, categories}, format, in, out, err);
    return {status, out.str(), err.str()};
}

// One case a line: `normal` cases at each score, then `abnormal` ones.
std::string casesAt(const std::vector<std::pair<double, int>>& normal,
                    const std::vector<std::pair<double, int>>& abnormal) {
    // QByteArray::number writes each score in 'g' form with up to six significant digits, so 1
    // prints as "1" and 0.5 as "0.5". casesAt({{1, 2}}, {{3, 1}}) gives "0,1" twice, then "1,3".
    std::string text = "status,score\n";
    for (const auto& [status, groups] : {std::pair{"0", &normal}, std::pair{"1", &abnormal}})
        for (const auto& [score, count] : *groups)
            for (int i = 0; i < count; ++i)
                text += std::string(status) + "," + QByteArray::number(score).toStdString() + "\n";
    return text;
}

// True when any string in the array contains the words, so warnings and method notes are found
// whatever their order.
bool anyContains(const QJsonArray& texts, const char* words) {
    for (const auto& text : texts)
        if (text.toString().contains(words)) return true;
    return false;
}

// The raw scores have the rank test of area .5: normal 3, 1, 0 and abnormal 0, 1, 3 cases at
// scores 1, 2, 3 give the exact p 4 / 70, where the Wald z at the observed area's SE (6.726)
// would claim p 1.7e-11. That z stays, named by its SE, with no p of its own.
TEST(ReportReproductions, RawScoresHaveTheRankTest) {
    const ReportRun run = scoresReport(casesAt({{1, 3}, {2, 1}}, {{2, 1}, {3, 3}}));
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject u = parsed(run.out)["ungrouped"].toObject();
    // The 70 is the number of ways to choose which 4 of the 8 cases are abnormal.
    EXPECT_DOUBLE_EQ(u["mann_whitney_p"].toDouble(), 4.0 / 70);
    EXPECT_EQ(u["mann_whitney_p_method"].toString(), "exact");
    EXPECT_NEAR(u["mann_whitney_z"].toDouble(), 2.2913, 5e-5);
    EXPECT_NEAR(u["z"].toDouble(), 6.7259, 5e-5);
    EXPECT_FALSE(u.contains("p"));
    const std::string text = scoresReport(casesAt({{1, 3}, {2, 1}}, {{2, 1}, {3, 3}}), "text").out;
    EXPECT_NE(text.find("Mann-Whitney p                  .0571 (exact)\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("z (Hanley-McNeil SE)            6.726\n"), std::string::npos);
    const std::string csv = scoresReport(casesAt({{1, 3}, {2, 1}}, {{2, 1}, {3, 3}}), "csv").out;
    EXPECT_NE(csv.find("\nmann_whitney_p,0.05714285714285714\nmann_whitney_p_method,exact\n"),
              std::string::npos)
        << csv;
    // Two-sided by distance from the middle: normal 1, 1, 1 and abnormal 0, 0, 2 at scores 1, 2,
    // 3 give .4, where twice the smaller tail would give .6.
    const QJsonObject ties =
        parsed(scoresReport(casesAt({{1, 1}, {2, 1}, {3, 1}}, {{3, 2}})).out)["ungrouped"]
            .toObject();
    EXPECT_DOUBLE_EQ(ties["mann_whitney_p"].toDouble(), 0.4);
}

// Separated groups give an area of 1 exactly and an SE of 0 exactly: no z, p or interval from
// what rounding leaves over.
TEST(ReportReproductions, SeparatedTablesHaveNoNumbersFromRounding) {
    // One abnormal case above 13 normal ones: the trapezoids sum to .9999999999999999.
    const ReportRun run = report("category,normal,abnormal\n1,10,0\n2,1,0\n3,2,0\n4,0,1\n", "json");
    ASSERT_EQ(run.status, 0);
    const QJsonObject o = parsed(run.out);
    EXPECT_EQ(o["area"].toDouble(), 1.0);
    EXPECT_EQ(o["se_hanley_mcneil"].toDouble(), 0.0);
    EXPECT_TRUE(o["z"].isNull());
    EXPECT_TRUE(o["ci95_hanley_mcneil"].isNull());
    // 1/14: one of the 14 places the single abnormal case could take among the 14 cases.
    EXPECT_NEAR(o["mann_whitney_p"].toDouble(), 1.0 / 14, 1e-15);
    const std::string text =
        report("category,normal,abnormal\n1,10,0\n2,1,0\n3,2,0\n4,0,1\n", "text").out;
    EXPECT_NE(text.find("z (Hanley-McNeil SE)          not defined (the SE is 0)\n"),
              std::string::npos)
        << text;
    // DeLong's SE is 0 exactly, not 1.2e-16 with an interval [0.9999999999999998, 1].
    const QJsonObject d = parsed(report("2,0,0,0\n0,7,2,1\n", "json").out);
    EXPECT_EQ(d["se_delong"].toDouble(), 0.0);
    EXPECT_TRUE(d["ci95_delong"].isNull());
    EXPECT_TRUE(d["ci95_delong_logit"].isNull());
}

// The abnormal cases in categories 2 and 4 with normal cases between: the likelihood has a
// maximum, and the report fits it.
TEST(ReportReproductions, AGroupInTwoSeparateCategoriesIsFitted) {
    const QJsonObject fit =
        parsed(report("category,normal,abnormal\n1,10,0\n2,2,4\n3,10,0\n4,8,6\n", "json")
                   .out)["binormal"]
            .toObject();
    // If the fit stopped, the object would hold an error text, which this failure message prints.
    EXPECT_FALSE(fit.contains("error")) << fit["error"].toString().toStdString();
    EXPECT_NEAR(fit["a"].toDouble(), 0.7726, 5e-5);
    EXPECT_NEAR(fit["b"].toDouble(), 1.1216, 5e-5);
    EXPECT_NEAR(fit["az"].toDouble(), 0.6964, 5e-5);
    EXPECT_NEAR(fit["se_az"].toDouble(), 0.1052, 5e-5);
}

// Every part carries its warnings: the table report the main window's "cutpoints" warning, the
// raw scores theirs, and a comparison its own.
TEST(ReportReproductions, WarningsInEveryPart) {
    const QJsonArray table =
        parsed(report("normal,5,1,0\nabnormal,1,2,6\n", "json").out)["warnings"].toArray();
    EXPECT_TRUE(anyContains(
        table, "3 cutpoints may not reliably define a curve. Use 5 or more if possible."));

    // 3 abnormal cases high among 10,000 normal ones: DeLong's interval is cut at 1.
    std::string cases = "status,score\n";
    // Normal scores run from 0 to 9999, and the abnormal ones are 9990.5, 9995.5 and 10005. The
    // area is (9991 + 9996 + 10000) / 30000 = .99957, so the Wald intervals pass 1 and are cut,
    // while the logit interval stays below 1.
    for (int i = 0; i < 10000; ++i)
        cases += "0," + std::to_string(i) + "\n";
    cases += "1,9990.5\n1,9995.5\n1,10005\n";
    const QJsonObject u = parsed(scoresReport(cases).out)["ungrouped"].toObject();
    EXPECT_TRUE(anyContains(u["warnings"].toArray(), "Only 3 abnormal cases"));
    EXPECT_TRUE(anyContains(u["warnings"].toArray(),
                            "The Wald 95% interval for the area (Hanley-McNeil SE) and the area "
                            "(DeLong SE) runs past 0 or 1 and is cut there"));
    EXPECT_EQ(u["ci95_delong"].toArray().last().toDouble(), 1.0);
    ASSERT_EQ(u["ci95_delong_logit"].toArray().size(), 2);
    EXPECT_LT(u["ci95_delong_logit"].toArray().last().toDouble(), 1.0);
    ASSERT_GT(u["thresholds"].toArray().size(), 1);
    EXPECT_EQ(u["thresholds"].toArray()[1].toObject()["lr_positive_ci95"].toArray().size(), 2);

    // Below .5 with no best threshold.
    const QJsonObject reversed =
        parsed(scoresReport(casesAt({{3, 4}, {4, 4}}, {{1, 4}, {2, 4}})).out)["ungrouped"]
            .toObject();
    // Normal cases at 3 and 4 and abnormal ones at 1 and 2: every abnormal case scores below every
    // normal one, so the area is 0 and no best threshold is given.
    EXPECT_TRUE(reversed["best_threshold_youden"].isNull());
    EXPECT_TRUE(anyContains(reversed["warnings"].toArray(), "so there is no best threshold"));
    EXPECT_TRUE(anyContains(reversed["warnings"].toArray(), "The area is below .5"));

    // Two small tables pointing opposite ways: the difference's interval runs past 1.
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    // Each table has 4 normal and 4 abnormal cases, and the second reverses the first, so the two
    // areas fall on opposite sides of .5.
    const std::string first = (dir / ("dalvira_first_" + std::to_string(getpid()) + ".csv"));
    const std::string second = (dir / ("dalvira_second_" + std::to_string(getpid()) + ".csv"));
    std::ofstream(first) << "normal,3,1,0\nabnormal,0,1,3\n";
    std::ofstream(second) << "normal,0,1,3\nabnormal,3,1,0\n";
    std::istringstream none;
    std::ostringstream out, err;
    EXPECT_EQ(dalvira::runCompareReport({first, second}, "json", none, out, err), 0) << err.str();
    std::filesystem::remove(first);
    std::filesystem::remove(second);
    const QJsonArray compared = parsed(out.str())["comparison"].toObject()["warnings"].toArray();
    EXPECT_TRUE(anyContains(
        compared, "The 95% interval of the difference runs past -1 or 1 and is cut there."));
    EXPECT_TRUE(anyContains(compared, "Only 4 normal and 4 abnormal cases in the first sample"));
    EXPECT_TRUE(anyContains(compared, "The area of the second test is below .5"));
}

// Asked for a grouping that cannot be made, the report of the raw scores still comes, with the
// reason where the grouped table would be.
TEST(ReportReproductions, GroupingThatCannotBeMadeKeepsTheRawScores) {
    // Five cases all scored 5, with five categories asked for: the grouping yields a single
    // category.
    const ReportRun run = scoresReport("status,score\n0,5\n1,5\n0,5\n1,5\n0,5\n", "json", 5);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "Insufficient data. Enter data for 3 or more cutscores.\n");
    const QJsonObject o = parsed(run.out);
    EXPECT_EQ(o["ungrouped"].toObject()["area"].toDouble(), 0.5);
    EXPECT_TRUE(o["grouped"].isNull());
    EXPECT_EQ(o["grouped_note"].toString(), "no grouped table: Calculate stops on it");
}

// The rules each part follows are stated in it.
TEST(ReportReproductions, RulesAreStated) {
    const auto stated = [](const QJsonArray& methods, const char* words) {
        EXPECT_TRUE(anyContains(methods, words)) << words;
    };
    const QJsonObject table = parsed(report(kCt, "json").out);
    const QJsonArray methods = table["methods"].toArray();
    stated(methods, "z (Hanley-McNeil SE) is (area - .5) / SE with the Hanley-McNeil SE at the "
                    "observed area");
    stated(methods,
           "whose U lies at least as far from nN nA / 2 as the observed U, on either side");
    stated(methods, "on a tie the lowest (most lenient) cut score");
    const QJsonArray scores =
        parsed(scoresReport(casesAt({{1, 3}, {2, 1}}, {{2, 1}, {3, 3}})).out)["ungrouped"]
            .toObject()["methods"]
            .toArray();
    stated(scores, "the strictest threshold whose sensitivity reaches the level");
    stated(scores, "the most lenient threshold whose specificity reaches it");
    stated(scores, "on a tie the most lenient threshold");
    // The last line has no b score, so it is left out of the paired comparison of a and b.
    std::istringstream in("status,a,b\n0,1,2\n0,2,1\n0,3,3\n1,4,4\n1,5,6\n1,6,5\n0,2,\n");
    std::ostringstream out, err;
    dalvira::core::ImportRequest both;
    both.scores = {"a", "b"};
    ASSERT_EQ(dalvira::runScoresReport({"-", both, 0}, "json", in, out, err), 0) << err.str();
    stated(parsed(out.str())["comparison"].toObject()["methods"].toArray(),
           "Only complete cases count");
}

// Thousands grouped as an English spreadsheet writes them in a tab file: 1,200 is twelve hundred,
// and every format says how the numbers were read.
TEST(ReportCommand, ScoresAreReadAsTheColumnBearsThemOut) {
    // Pairs ranked right: 1,200 beats 950, 800 and 1,100; 2,100 and 1,500 beat all four normal
    // scores; 900 beats 800. That is 3 + 4 + 4 + 1 = 12 of 16 pairs, the area .75.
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

namespace {

// Two files compared, in a format: what the run printed.
std::string compared(const std::string& firstText, const std::string& secondText,
                     const char* format) {
    // Writes both texts to files named by the process id, compares them, removes both and returns
    // standard output. The names are fixed, so two calls must not run at the same time.
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string first = (dir / ("dalvira_a_" + std::to_string(getpid()) + ".csv"));
    const std::string second = (dir / ("dalvira_b_" + std::to_string(getpid()) + ".csv"));
    std::ofstream(first) << firstText;
    std::ofstream(second) << secondText;
    std::istringstream none;
    std::ostringstream out, err;
    EXPECT_EQ(dalvira::runCompareReport({first, second}, format, none, out, err), 0) << err.str();
    std::filesystem::remove(first);
    std::filesystem::remove(second);
    return out.str();
}

// Each score from 1 to 4 has one normal and one abnormal case, so the area is .5 and the rank z is
// 0.
const std::string kEvenScores = "status,score\n0,1\n0,2\n0,3\n1,1\n1,2\n1,3\n0,4\n1,4\n";

} // namespace

// What was read is counted in numbers, not in texts, for scripts.
TEST(ReportFixes, SourceCountsAreNumbers) {
    const QJsonObject source = parsed(scoresReport(kEvenScores).out)["source"].toObject();
    for (const char* key : {"n_normal", "n_abnormal", "lines_skipped"})
        EXPECT_TRUE(source[key].isDouble()) << key;
    EXPECT_EQ(source["n_normal"].toInt(), 4);
    EXPECT_TRUE(source["file"].isString());
}

// Unpaired comparisons, of tables and of scores alike, read the difference against t with
// Welch-Satterthwaite's df: the key says t with df beside it, and CSV lists the keys JSON does.
TEST(ReportFixes, UnpairedComparisonsNameTheirT) {
    // One pair of tables and one pair of score files, each compared unpaired; CSV and JSON must
    // list the same keys once both lists are sorted.
    for (const auto& [first, second] :
         {std::pair{kCt, std::string("title,other\n30,19,8,2,1\n5,6,5,12,22\n")},
          std::pair{kEvenScores, std::string("status,score\n0,1\n0,2\n1,3\n1,4\n0,2\n1,5\n")}}) {
        const QJsonObject c = parsed(compared(first, second, "json"))["comparison"].toObject();
        EXPECT_TRUE(c["t"].isDouble());
        EXPECT_GT(c["df"].toDouble(), 1.0);
        EXPECT_FALSE(c.contains("z"));
        EXPECT_TRUE(c["methods"].toArray()[0].toString().contains("Welch-Satterthwaite"));
        const std::string csv = compared(first, second, "csv");
        std::vector<std::string> csvKeys;
        // Takes the key before the first comma of each CSV line, stopping at the first blank line,
        // so only the first block is set against the JSON comparison's keys.
        for (std::size_t at = 0; at < csv.size() && csv[at] != '\n';) {
            const std::size_t end = csv.find('\n', at);
            const std::string line = csv.substr(at, end - at);
            csvKeys.push_back(line.substr(0, line.find(',')));
            at = end + 1;
        }
        QStringList jsonKeys = c.keys();
        QStringList fromCsv;
        for (const std::string& key : csvKeys)
            fromCsv.push_back(QString::fromStdString(key));
        jsonKeys.sort();
        fromCsv.sort();
        EXPECT_EQ(jsonKeys, fromCsv);
        EXPECT_NE(compared(first, second, "text").find("\nt ("), std::string::npos);
    }
}

// At z = 0 every p in every part of a report is 1: the ungrouped and grouped rank tests and
// the comparison's.
TEST(ReportFixes, PIsOneWhereZIsZero) {
    const QJsonObject o = parsed(scoresReport(kEvenScores).out);
    EXPECT_EQ(o["ungrouped"].toObject()["mann_whitney_p"].toDouble(), 1.0);
    // This top-level mann_whitney_p belongs to the grouped table, beside the ungrouped one above.
    EXPECT_EQ(o["mann_whitney_p"].toDouble(), 1.0);
    // Comparing a file with itself gives a difference of 0, so its p must also be exactly 1 and
    // print as 1.0000.
    const QJsonObject c =
        parsed(compared(kEvenScores, kEvenScores, "json"))["comparison"].toObject();
    EXPECT_EQ(c["p"].toDouble(), 1.0);
    EXPECT_NE(compared(kEvenScores, kEvenScores, "text").find(", p 1.0000."), std::string::npos);
}

// No cut or threshold does better than chance when the best J is 0: tables and scores alike.
TEST(ReportFixes, NoBestCutWhereJIsZero) {
    // Categories 1 and 3 each hold 5 normal and 5 abnormal cases, so every cut has sensitivity
    // equal to 1 - specificity, and J is 0.
    const std::string table = "category,normal,abnormal\n1,5,5\n2,0,0\n3,5,5\n";
    EXPECT_TRUE(parsed(report(table, "json").out)["best_cut_youden"].isNull());
    EXPECT_NE(report(table, "text").out.find("none (no cut does better than chance)"),
              std::string::npos);
    EXPECT_TRUE(parsed(scoresReport(kEvenScores).out)["ungrouped"]
                    .toObject()["best_threshold_youden"]
                    .isNull());
}

// A p below .0001 reads "< .0001" in every report; the main window's "<.0001" is its own.
TEST(ReportFixes, OnePText) {
    // 2158 normal and 363 abnormal cases make the table's own p small enough to print as "<
    // .0001". The comparisons are checked only for the absence of the main window's form.
    const std::string big = "title,first\nnormal,6,45,172,441,650,551,236,49,8\n"
                            "abnormal,0,3,20,51,94,106,71,16,2\n";
    for (const std::string& text :
         {report(big, "text").out, compared(big, kCt, "text"), compared(big, big, "text")})
        EXPECT_EQ(text.find("<.0001"), std::string::npos) << text;
    EXPECT_NE(report(big, "text").out.find("< .0001"), std::string::npos);
}
