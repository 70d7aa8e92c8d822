/*
 * Checks importing a file of scores in two passes. surveyScores reads a ByteSource once into a
 * ScoreSheet of column summaries, or an error. decideImport weighs that sheet against an
 * ImportRequest and either decides the columns and coding, leaves one question open, or refuses
 * with a kind and a message. readScoreCases then reads a fresh source with the chosen columns and
 * reports the lines it left out. The import helper keeps that order and stops at the first stage
 * that does not go on, and sourceFields renders the result as a report's fields. Further tests
 * cover decimal marks, letter case, files that change between the passes, and large files read in
 * two halves.
 */
#include "core/input/score_import.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

using namespace dalvira::core;

namespace {

// A stage that the import never reaches keeps its default value, so a test can see where the
// import stopped.
struct Imported {
    ScoreSheet sheet;
    ImportDecision decision;
    ScoreCases cases;
};

// Each pass gets its own source over the same text, so the reading starts again from the first
// byte. A survey error or an undecided import returns before the cases are read.
Imported import(const std::string& text, const ImportRequest& request = {}) {
    Imported out;
    ByteSource first(text);
    out.sheet = surveyScores(first);
    if (!out.sheet.error.empty()) return out;
    out.decision = decideImport(out.sheet, request);
    if (!out.decision.decided()) return out;
    ByteSource second(text);
    out.cases = readScoreCases(second, out.sheet, out.decision.choice);
    return out;
}

// A field of what a report says it read.
std::string field(const Imported& got, const std::string& key) {
    for (const SourceField& f : sourceFields("f.csv", got.sheet, got.decision.choice, got.cases))
        if (f.key == key) return f.value;
    return "(none)";
}

// Each string is turned into a ColumnGiven by assign. The tests show that a string names a column
// either by its header or by its number counted from 1, so "2" is index 1.
ImportRequest asked(std::string status, std::vector<std::string> scores, std::string abnormal = {},
                    std::optional<bool> higherIsAbnormal = {}) {
    ImportRequest request;
    request.status = std::move(status);
    request.scores.assign(scores.begin(), scores.end());
    request.abnormal = std::move(abnormal);
    request.higherIsAbnormal = higherIsAbnormal;
    return request;
}

// There are 300 lines. Columns 1 to 3 are all numbers, so no single score column stands out, and
// every third line has status 1: 100 abnormal cases and 200 normal.
std::string sepsisFile() {
    std::string text = "patient_id,age,heart_rate,pct,sepsis\n";
    for (int i = 1; i <= 300; ++i)
        text += std::to_string(1000 + i) + "," + std::to_string(20 + i % 60) + "," +
                std::to_string(60 + i % 50) + "," + std::to_string(i % 17) + ".5," +
                (i % 3 ? "0" : "1") + "\n";
    return text;
}

// Each case gives the expected status and score indices counted from 0, the abnormal value, and
// the two counts. "1/2" shows that the higher code is taken as abnormal; the semicolon file reads
// "0,9" as 0.9.
TEST(ScoreImport, TakesTheColumnsAndCodingTheContentBearsOut) {
    struct Case {
        const char* what;
        std::string text;
        int status;
        int score;
        const char* abnormal;
        std::size_t normal;
        std::size_t abnormalCases;
    };
    // clang-format off
    const Case cases[] = {
        {"0/1", "status,score\n0,1\n1,3\n0,2\n", 0, 1, "1", 2, 1},
        {"1/2: the higher is abnormal", "status,score\n1,1\n2,3\n2,2\n", 0, 1, "2", 1, 2},
        {"2/1 in the other order", "status,score\n2,3\n1,1\n", 0, 1, "2", 1, 1},
        {"sick/well", "x,outcome\n0.4,well\n0.9,sick\n", 1, 0, "sick", 1, 1},
        {"no header, words and numbers", "negative,3.5\npositive,7\nnegative,2\n", 0, 1, "positive", 2, 1},
        {"an exact name beats a part of a name",
         "age_group,status,score\nyoung,0,1\nold,1,2\nold,0,3\n", 1, 2, "1", 2, 1},
        {"pvalue is no score", "pvalue,class,marker\n0.01,0,5\n0.2,1,6\n0.3,0,4\n", 1, 2, "1", 2, 1},
        {"the truth over a prediction",
         "predicted_class,true_class,prob\n1,0,0.7\n0,1,0.4\n1,1,0.9\n", 1, 2, "1", 1, 2},
        {"semicolons and decimal commas", "status;score\n1;0,9\n0;0,1\n1;0,8\n0;0,2\n", 0, 1, "1", 2, 2},
        {"tabs, CR line ends", "status\tvalue\r0\t1.5\r1\t2.5\r", 0, 1, "1", 1, 1},
        {"Windows-1252 status words", "status,score\nbenign,1\nmalignant,2\n", 0, 1, "malignant", 1, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Imported got = import(c.text);
        ASSERT_EQ(got.sheet.error, "");
        ASSERT_EQ(got.decision.problem, "");
        EXPECT_EQ(got.decision.choice.status, c.status);
        EXPECT_EQ(got.decision.choice.scores, std::vector<int>{c.score});
        EXPECT_EQ(got.decision.choice.abnormal, c.abnormal);
        ASSERT_EQ(got.cases.columns.size(), 1u);
        EXPECT_EQ(got.cases.columns[0].normal.size(), c.normal);
        EXPECT_EQ(got.cases.columns[0].abnormal.size(), c.abnormalCases);
        // Every data line in these files reads, so none is skipped.
        EXPECT_EQ(got.cases.linesSkipped, 0);
    }
    // This checks the value read, not only the count: a semicolon-separated file takes the comma
    // as its decimal mark.
    const Imported comma = import("status;score\n1;0,9\n0;0,1\n");
    EXPECT_DOUBLE_EQ(comma.cases.columns[0].abnormal[0], 0.9);
}

// Each case leaves exactly one thing open. `missing` names it, `candidates` lists the column
// indices to choose from, and `coding` gives the two status values. Nothing given was wrong, so
// the import is neither refused nor given a problem text.
TEST(ScoreImport, AsksRatherThanGuesses) {
    // What is open comes back as data, for each reader of the file to ask in its own words.
    struct Case {
        const char* what;
        std::string text;
        ImportDecision::Missing missing;
        std::vector<int> candidates;
        std::array<std::string, 2> coding;
    };
    // clang-format off
    const Case cases[] = {
        {"an unknown coding", "group,score\nA,1\nB,2\n", ImportDecision::Missing::Coding, {}, {"A", "B"}},
        {"scores in several unnamed columns", sepsisFile(), ImportDecision::Missing::Score, {1, 2, 3}, {}},
        {"no status", "a,b\n1,2\n3,4\n5,6\n", ImportDecision::Missing::Status, {}, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Imported got = import(c.text);
        EXPECT_EQ(got.decision.missing, c.missing);
        EXPECT_EQ(got.decision.candidates, c.candidates);
        EXPECT_EQ(got.decision.coding, c.coding);
        EXPECT_FALSE(got.decision.refused);
        EXPECT_EQ(got.decision.problem, "");
        EXPECT_FALSE(got.decision.decided());
    }
    // The sepsis file's status is found; the identifier is never the score.
    const Imported sepsis = import(sepsisFile(), asked("", {"pct"}));
    ASSERT_EQ(sepsis.decision.problem, "");
    EXPECT_EQ(sepsis.decision.choice.status, 4);
    EXPECT_EQ(sepsis.cases.casesRead(), 300);
    EXPECT_TRUE(sepsis.sheet.columns[0].identifier);
}

TEST(ScoreImport, OptionsNameColumnsAndCoding) {
    const std::string text = "id,group,a,b\n1,A,0.1,5\n2,B,0.9,6\n3,A,0.2,4\n";
    // Giving "B" as abnormal makes the other value, "A", normal, and the direction passed (false)
    // is kept.
    const Imported byName = import(text, asked("group", {"b"}, "B", false));
    ASSERT_EQ(byName.decision.problem, "");
    EXPECT_EQ(byName.decision.choice.scores, std::vector<int>{3});
    EXPECT_EQ(byName.decision.choice.normal, "A");
    EXPECT_FALSE(byName.decision.choice.higherIsAbnormal);
    // Columns may be named by number ("2", "4") or by header ("a") in one request. The cases come
    // per score column, in the order asked, so columns[1] is column b.
    const Imported twoScores = import(text, asked("2", {"a", "4"}, "B"));
    ASSERT_EQ(twoScores.cases.columns.size(), 2u);
    EXPECT_EQ(twoScores.cases.columns[1].normal, (std::vector<double>{5, 4}));

    // The messages quote what was given and number the columns from 1. They are compared whole, so
    // any change of wording shows here.
    EXPECT_EQ(import(text, asked("grp", {})).decision.problem,
              "there is no column \"grp\" (the columns: \"id\" (column 1), \"group\" (column 2), "
              "\"a\" (column 3), \"b\" (column 4))");
    EXPECT_EQ(import(text, asked("group", {"a"}, "C")).decision.problem,
              "the status column \"group\" (column 2) holds \"A\" and \"B\", not \"C\"");
    // A status column with more than two values is refused, and each value is listed with its line
    // count and first line.
    EXPECT_EQ(import(text, asked("a", {"b"})).decision.problem,
              "the status column \"a\" (column 3) holds 3 values (\"0.1\" (1 line, line 2), "
              "\"0.9\" (1 line, line 3) and \"0.2\" (1 line, line 4)); a status is one of two");
}

// ColumnGiven::at takes an index counted from 0, unlike the number strings, which count from 1.
TEST(ScoreImport, ColumnsPickedFromAListAreTakenByIndex) {
    const std::string text = "id,group,a,b\n1,A,0.1,5\n2,B,0.9,6\n3,A,0.2,4\n";
    ImportRequest request;
    request.status = ColumnGiven::at(1);
    request.scores = {ColumnGiven::at(3)};
    request.abnormal = "B";
    const Imported picked = import(text, request);
    ASSERT_EQ(picked.decision.problem, "");
    EXPECT_EQ(picked.decision.choice.status, 1);
    EXPECT_EQ(picked.decision.choice.scores, std::vector<int>{3});
    // A header that reads as a column number is still no number when picked by index.
    ByteSource source(text);
    ScoreSheet sheet = surveyScores(source);
    // With the header renamed "1", at(3) still means index 3, while the string "1" is taken as
    // column number 1 (index 0) ahead of the header of that name.
    sheet.columns[3].name = "1";
    request.scores = {ColumnGiven::at(3)};
    EXPECT_EQ(decideImport(sheet, request).choice.scores, std::vector<int>{3});
    request.scores = {"1"};
    EXPECT_EQ(decideImport(sheet, request).choice.scores, std::vector<int>{0});
    // An index past the last column is said as the number it would be shown by.
    request.scores = {ColumnGiven::at(4)};
    EXPECT_EQ(decideImport(sheet, request).problem.substr(0, 22), "there is no column \"5\"");
}

// Each refusal carries a kind besides its message, and this test checks the kind apart from the
// text. A column whose status cells are all empty counts as holding too few values, and naming the
// status column again among the scores is SameColumn.
TEST(ScoreImport, EachRefusalHasItsKind) {
    using Refusal = ImportDecision::Refusal;
    const std::string text = "id,group,a,b\n1,A,0.1,5\n2,B,0.9,6\n3,A,0.2,4\n";
    struct Case {
        const char* what;
        std::string text;
        ImportRequest request;
        Refusal refusal;
    };
    // clang-format off
    const Case cases[] = {
        {"a column not in the file", text, asked("grp", {}), Refusal::NoSuchColumn},
        {"a score not in the file", text, asked("group", {"c"}), Refusal::NoSuchColumn},
        {"one status value", "status,score\n1,2\n1,3\n", asked("status", {"score"}), Refusal::StatusTooFew},
        {"no status value", "status,score\n,2\n,3\n", asked("status", {"score"}), Refusal::StatusTooFew},
        {"three status values", text, asked("a", {"b"}), Refusal::StatusTooMany},
        {"the status as the score", text, asked("group", {"a", "group"}), Refusal::SameColumn},
        {"an abnormal value not held", text, asked("group", {"a"}, "C"), Refusal::NoSuchAbnormal},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportDecision got = import(c.text, c.request).decision;
        EXPECT_TRUE(got.refused);
        EXPECT_EQ(got.refusal, c.refusal);
        EXPECT_NE(got.problem, "");
    }
    // An unknown A/B coding is an open question, not a refusal.
    EXPECT_EQ(import(text, asked("group", {"a"})).decision.refusal, Refusal::None);
}

// Lists that show every choice ask what is not chosen rather than fill it in behind them.
TEST(ScoreImport, WithoutGuessingWhatIsNotGivenIsAsked) {
    // With guessing off, the questions come one at a time and each only once the one before is
    // answered: status, then score, then coding, which offers "0" and "1".
    const std::string text = "status,score\n0,1\n1,3\n0,2\n";
    ImportRequest request;
    request.guess = false;
    EXPECT_EQ(import(text, request).decision.missing, ImportDecision::Missing::Status);
    request.status = ColumnGiven::at(0);
    EXPECT_EQ(import(text, request).decision.missing, ImportDecision::Missing::Score);
    request.scores = {ColumnGiven::at(1)};
    const ImportDecision coding = import(text, request).decision;
    EXPECT_EQ(coding.missing, ImportDecision::Missing::Coding);
    EXPECT_EQ(coding.coding, (std::array<std::string, 2>{"0", "1"}));
    request.abnormal = "1";
    EXPECT_TRUE(import(text, request).decision.decided());
}

TEST(ScoreImport, CountsAndNamesTheLinesLeftOut) {
    const Imported got = import("status,score\n1,2\n0,x\n1,\n,5\n0,1\n\"1\"x,2\n");
    ASSERT_EQ(got.decision.problem, "");
    EXPECT_EQ(got.cases.casesRead(), 2);
    EXPECT_EQ(got.cases.linesSkipped, 4);
    ASSERT_EQ(got.cases.firstSkipped.size(), 4u);
    EXPECT_EQ(got.cases.firstSkipped[0].line, 3);
    EXPECT_EQ(got.cases.firstSkipped[0].reason, "\"x\" is not a number");
    EXPECT_EQ(got.cases.firstSkipped[1].reason, "no score");
    EXPECT_EQ(got.cases.firstSkipped[2].reason, "no status");
    EXPECT_EQ(got.cases.firstSkipped[3].reason, "text follows a closing quote");
    EXPECT_TRUE(got.cases.mostSkipped());

    // By reason, with counts and the first line of each, as every report lists them.
    const Imported more = import("status,score\n1,2\n0,x\n1,\n0,NA\n,5\n0,1\n1,y\n");
    const std::vector<std::tuple<std::string, std::int64_t, int>> expected = {
        {"with a score that is not a number", 2, 3},
        {"with no score", 2, 4},
        {"with no status", 1, 6}};
    ASSERT_EQ(more.cases.byReason.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(more.cases.byReason[k].reason, std::get<0>(expected[k]));
        EXPECT_EQ(more.cases.byReason[k].lines, std::get<1>(expected[k]));
        EXPECT_EQ(more.cases.byReason[k].firstLine, std::get<2>(expected[k]));
    }
    EXPECT_EQ(field(more, "lines_skipped_by_reason"),
              "2 with a score that is not a number (the first on line 3); 2 with no score (the "
              "first on line 4); 1 with no status (line 6)");
}

TEST(ScoreImport, RefusesWhatIsNotAFileOfCases) {
    // The last case is a single 2 MB line with no line end, which is past the 1 MB limit on a
    // line.
    EXPECT_EQ(import("").sheet.error, "is empty");
    EXPECT_EQ(import("status,score\n").sheet.error, "holds no cases");
    EXPECT_EQ(import(std::string(3, '\0') + "a").sheet.error,
              "holds NUL bytes, so it is not a text file");
    EXPECT_EQ(import(std::string(2 << 20, 'x')).sheet.error,
              "has a line longer than 1 MB (line 1), so it is not a file of cases");
}

// 200000 lines are more than one piece of input. Odd i are abnormal, so the last abnormal score is
// 199999.25, which shows that nothing at the end of the file was lost.
TEST(ScoreImport, ReadsAFileLargerThanOnePiece) {
    std::string text = "status,score\n";
    for (int i = 0; i < 200000; ++i)
        text += (i % 2 ? "1," : "0,") + std::to_string(i) + ".25\n";
    const Imported got = import(text);
    ASSERT_EQ(got.decision.problem, "");
    EXPECT_EQ(got.cases.casesRead(), 200000);
    EXPECT_EQ(got.cases.linesSkipped, 0);
    EXPECT_DOUBLE_EQ(got.cases.columns[0].abnormal.back(), 199999.25);
}

// Text as a spreadsheet on Windows saves it "as Unicode": UTF-16 LE with a byte-order mark.
std::string utf16(const std::string& ascii) {
    // Each character is followed by a zero byte, which is right only for ASCII input.
    std::string out = "\xFF\xFE";
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// The scores read, normal then abnormal.
std::vector<double> scoresRead(const Imported& got) {
    // Only the first score column is taken.
    if (got.cases.columns.empty()) return {};
    std::vector<double> all = got.cases.columns[0].normal;
    all.insert(all.end(), got.cases.columns[0].abnormal.begin(),
               got.cases.columns[0].abnormal.end());
    return all;
}

TEST(ScoreImport, SettlesTheDecimalMarkFromTheWholeColumn) {
    // Many lines whose numbers read either way, and far down one that only a decimal comma reads.
    std::string late = "status;score\n";
    // The 12000 lines read "1.xxx" or "2.xxx" with three digits after the point, so each could be
    // a decimal or a number grouped in thousands. The last line, "0;0,5", reads only with a
    // decimal comma, so the whole column reads with a comma, and the first normal scores, "2.100"
    // and "2.102", become 2100 and 2102.
    for (int i = 0; i < 12000; ++i)
        late += (i % 2 ? "1;1." : "0;2.") + std::to_string(100 + i % 900) + "\n";
    late += "0;0,5\n";
    struct Case {
        const char* what;
        std::string text;
        std::vector<double> scores; // the first few read, normal cases first
        const char* numbers;
    };
    // clang-format off
    const Case cases[] = {
        {"English thousands in a tab file", "status\tscore\n0\t950\n1\t1,200\n1\t2,100\n0\t870\n",
         {950, 870, 1200, 2100}, "decimal point, commas grouping thousands (the layout of its numbers)"},
        {"the same in UTF-16", utf16("status\tscore\r\n0\t950\r\n1\t1,200\r\n1\t2,100\r\n0\t870\r\n"),
         {950, 870, 1200, 2100}, "decimal point, commas grouping thousands (the layout of its numbers)"},
        {"German thousands", "status;score\n0;850\n1;1.200\n0;1.476\n1;2.100\n",
         {850, 1476, 1200, 2100}, "decimal comma, points grouping thousands (the layout of its numbers)"},
        {"German thousands and decimals, Windows-1252", "Befund;Wert \xB5g\n0;950,5\n1;1.621,5\n0;1.002,25\n1;2.000\n",
         {950.5, 1002.25, 1621.5, 2000}, "decimal comma, points grouping thousands (the only reading of its numbers)"},
        {"a decimal comma beside a three-decimal number", "status;score\n0;0,9\n1;1,476\n",
         {0.9, 1.476}, "decimal comma (the only reading of its numbers)"},
        {"English decimals and thousands, quoted", "status,score\n0,\"1,200.5\"\n1,\"2,000\"\n0,0.25\n",
         {1200.5, 0.25, 2000}, "decimal point, commas grouping thousands (the only reading of its numbers)"},
        {"a point in a comma-separated file", "status,score\n0,950\n1,1.200\n",
         {950, 1.2}, "decimal point (the file is comma-separated)"},
        {"whole numbers", "status;score\n0;3\n1;4\n", {3, 4}, "no decimal marks"},
        {"the whole column, not its first lines", late, {2100, 2102}, "decimal comma, points grouping thousands (the only reading of its numbers)"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Imported got = import(c.text);
        ASSERT_EQ(got.sheet.error, "");
        ASSERT_EQ(got.decision.problem, "");
        EXPECT_EQ(got.cases.linesSkipped, 0);
        const std::vector<double> read = scoresRead(got);
        ASSERT_GE(read.size(), c.scores.size());
        // Only the long file reads more scores than its case lists, so this branch picks it out.
        // Its last normal case is the "0;0,5" line.
        if (c.scores.size() < read.size()) { // the long file: its first normal cases
            EXPECT_DOUBLE_EQ(got.cases.columns[0].normal[0], c.scores[0]);
            EXPECT_DOUBLE_EQ(got.cases.columns[0].normal[1], c.scores[1]);
            EXPECT_DOUBLE_EQ(got.cases.columns[0].normal.back(), 0.5);
        } else {
            for (std::size_t k = 0; k < c.scores.size(); ++k)
                EXPECT_DOUBLE_EQ(read[k], c.scores[k]) << k;
        }
        // The "numbers" field names the reading and, in parentheses, what settled it: the layout,
        // the only reading, the delimiter, or the mark given.
        EXPECT_EQ(field(got, "numbers"), c.numbers);
    }
}

TEST(ScoreImport, AsksWhichMarkWhereAColumnReadsTwoWays) {
    // Every score has three digits after a point, so each reads both ways. The import asks for the
    // mark and shows examples, each with its text, its line and both values.
    const std::string text = "status;score\n0;1.200\n1;1.476\n0;2.381\n1;3.100\n1;1.476\n";
    const Imported question = import(text);
    EXPECT_EQ(question.decision.missing, ImportDecision::Missing::Decimal);
    EXPECT_FALSE(question.decision.refused);
    EXPECT_EQ(question.decision.twoWaysColumn, 1);
    ASSERT_EQ(question.decision.twoWays.size(), 3u);
    EXPECT_EQ(question.decision.twoWays[1].text, "1.476");
    EXPECT_EQ(question.decision.twoWays[1].line, 3);
    EXPECT_DOUBLE_EQ(question.decision.twoWays[1].asPoint, 1.476);
    EXPECT_DOUBLE_EQ(question.decision.twoWays[1].asComma, 1476);

    // A mark given settles the question, and the field says so with "(given)".
    ImportRequest request;
    request.decimal = DecimalMark::Comma;
    const Imported comma = import(text, request);
    ASSERT_EQ(comma.decision.problem, "");
    EXPECT_EQ(comma.cases.columns[0].normal, (std::vector<double>{1200, 2381}));
    EXPECT_EQ(field(comma, "numbers"), "decimal comma, points grouping thousands (given)");
    request.decimal = DecimalMark::Point;
    const Imported point = import(text, request);
    EXPECT_EQ(point.cases.columns[0].normal, (std::vector<double>{1.2, 2.381}));

    // A mark given reads only what it can: the other kind of number is left out, and said.
    const Imported mixed = import("status;score\n0;0,5\n1;2.5\n0;1,5\n1;3,5\n", request);
    // With a point given, the three cells written with a comma are left out, and each one is
    // named.
    EXPECT_EQ(mixed.cases.linesSkipped, 3);
    EXPECT_EQ(mixed.cases.firstSkipped[0].reason, "\"0,5\" is not a number with a decimal point");
    EXPECT_EQ(field(mixed, "lines_skipped_by_reason"),
              "3 with a score not written with a decimal point (the first on line 2)");
}

// A header fixes the number of columns, so a line with more fields is an error for the whole file
// rather than a skipped line. The message names the delimiter that needs quoting.
TEST(ScoreImport, ALineItCannotSplitAsTheHeaderSaysIsAnError) {
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    std::string quoteLeftOpen = "status,score\n";
    for (int i = 1; i <= 1000; ++i)
        quoteLeftOpen +=
            i == 500 ? "1,\"0.5\n" : std::to_string(i % 2) + ",0." + std::to_string(i) + "\n";
    // More than 3 MB of line ends inside an open quote is past the 1 MB limit, and the error names
    // the line where the quote opened.
    std::string quoteOverLines = "status,score\n0,\"1\n" + std::string(3 << 20, '\n') + "1,2\n";
    // clang-format off
    const Case cases[] = {
        {"decimal commas unquoted in a comma file", "status,score\n0,0,62\n1,-0,91\n",
         "has 3 fields on line 2 (\"0,0,62\"), more than the 2 columns its header names; a value "
         "holding a comma, a decimal comma too, must be in quotes"},
        {"a semicolon too many", "status;score\n0;1\n1;2;3\n",
         "has 3 fields on line 3 (\"1;2;3\"), more than the 2 columns its header names; a value "
         "holding a semicolon must be in quotes"},
        {"a quote left open", quoteLeftOpen, "has a quote on line 501 that is never closed"},
        {"a quote left open over 1 MB", quoteOverLines,
         "has a quote on line 2 that is not closed within 1 MB"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(import(c.text).sheet.error, c.error);
    }
    // Without a header the columns are what the lines hold.
    EXPECT_EQ(import("0,1.5\n1,2.5,x\n0,1.0\n1,3.5\n").sheet.error, "");
}

// The first file has a NUL just past 200 KB; the second is over 3 MB and ends in a NUL. A NUL is
// refused wherever it falls, not only near the start.
TEST(ScoreImport, NulBytesAnywhereAreRefused) {
    std::string text = "status,score\n";
    while (text.size() < 200 * 1024)
        text += "0,1.5\n1,2.5\n";
    EXPECT_EQ(import(text + std::string(1, '\0') + "0,1\n").sheet.error,
              "holds NUL bytes, so it is not a text file");
    std::string pieces = text;
    while (pieces.size() < (3u << 20))
        pieces += "0,1.5\n1,2.5\n";
    EXPECT_EQ(import(pieces + std::string(1, '\0')).sheet.error,
              "holds NUL bytes, so it is not a text file");
}

// A file of cases on disk, written and rewritten by the test.
struct TempFile {
    std::filesystem::path path;
    // The path carries the test run's random seed. The destructor removes the file, and write
    // opens it in binary mode and replaces its whole content.
    explicit TempFile(const std::string& name)
        : path(std::filesystem::temp_directory_path() /
               (name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                ".csv")) {}
    ~TempFile() { std::filesystem::remove(path); }
    void write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
};

std::string casesText(int lines) {
    // Status alternates 0 and 1, and each score is one of 97 values ending in ".5".
    std::string text = "status,score\n";
    for (int i = 0; i < lines; ++i)
        text += (i % 2 ? "1," : "0,") + std::to_string(i % 97) + ".5\n";
    return text;
}

TEST(ScoreImport, AFileThatChangesWhileItIsReadIsRefused) {
    // Each case surveys the file, changes it, then reads it again with the sheet from before the
    // change. The read must refuse and return no cases.
    TempFile file("dalvira-changing");
    std::istringstream none;
    const std::string text = casesText(300000);
    const auto survey = [&] {
        file.write(text);
        ByteSource source(file.path.string(), none);
        return surveyScores(source);
    };
    const auto readAgain = [&](const ScoreSheet& sheet) {
        ByteSource source(file.path.string(), none);
        return readScoreCases(source, sheet, decideImport(sheet, {}).choice);
    };
    // Cut short, rewritten with other lines of the same size, or only touched.
    const std::string shorter = text.substr(0, text.size() / 3);
    // Turning each comma into a line end keeps the byte count but doubles the lines.
    std::string sameSize = text; // as many bytes, twice the lines
    std::replace(sameSize.begin(), sameSize.end(), ',', '\n');
    for (const std::string* changed :
         std::array<const std::string*, 3>{&shorter, &sameSize, &text}) {
        const ScoreSheet sheet = survey();
        ASSERT_EQ(sheet.error, "");
        const auto before = std::filesystem::last_write_time(file.path);
        file.write(*changed);
        // The shorter file already differs in size; the other two have their time moved 2 seconds
        // on.
        if (changed != &shorter) // a time the file system tells apart, whatever its precision
            std::filesystem::last_write_time(file.path, before + std::chrono::seconds(2));
        const ScoreCases cases = readAgain(sheet);
        EXPECT_EQ(cases.error, "changed while it was read");
        EXPECT_TRUE(cases.changed);
        EXPECT_EQ(cases.casesRead(), 0);
    }
    // Other lines, though the size and the time are as they were.
    {
        // Here the time is put back as it was and the size is unchanged, so the change is caught
        // without resting on size and time alone.
        const ScoreSheet sheet = survey();
        const auto before = std::filesystem::last_write_time(file.path);
        file.write(sameSize);
        std::filesystem::last_write_time(file.path, before);
        EXPECT_EQ(readAgain(sheet).error, "changed while it was read");
    }
    // Cut short while the survey itself reads it.
    file.write(text);
    ByteSource source(file.path.string(), none);
    bool cut = false;
    // The callback runs during the survey and cuts the file to 1000 bytes on its first call only,
    // since std::exchange sets the flag. Returning true lets the survey go on, and it finds the
    // change itself.
    const ScoreSheet sheet = surveyScores(source, [&](std::uint64_t) {
        if (!std::exchange(cut, true)) std::filesystem::resize_file(file.path, 1000);
        return true;
    });
    EXPECT_EQ(sheet.error, "changed while it was read");
    EXPECT_TRUE(sheet.changed);
    // Unchanged, it reads whole.
    EXPECT_EQ(readAgain(survey()).casesRead(), 300000);
}

TEST(ScoreImport, StatusValuesAreOneWhateverTheirLetterCase) {
    // The first spelling seen of each value names it. The field lists the other spellings in the
    // order they first appear.
    const Imported got = import("status,score\nYes,3\nNo,1\nYES,4\nno,2\nyes,5\nNO,1.5\n");
    ASSERT_EQ(got.decision.problem, "");
    EXPECT_EQ(got.decision.choice.abnormal, "Yes");
    EXPECT_EQ(got.decision.choice.normal, "No");
    EXPECT_EQ(got.cases.linesSkipped, 0);
    EXPECT_EQ(got.cases.columns[0].abnormal, (std::vector<double>{3, 4, 5}));
    EXPECT_EQ(got.cases.columns[0].normal, (std::vector<double>{1, 2, 1.5}));
    EXPECT_EQ(field(got, "status_letter_case"),
              "\"Yes\" also written \"YES\", \"yes\"; \"No\" also written \"no\", \"NO\" (values "
              "differing only in letter case are one)");
    // Given in any letter case.
    EXPECT_EQ(
        import("group,score\nA,1\nb,2\nB,3\na,0\n", asked("", {}, "b")).cases.columns[0].abnormal,
        (std::vector<double>{2, 3}));
}

TEST(ScoreImport, ValuesBesideTheCodingAreNamedAndMayBeLeftOut) {
    // Line i + 1 is "Healty" for i = 57 and "?healthy" for i = 20 and 40; the rest are "healthy"
    // or "diseased". The guess takes diagnosis (index 2) rather than sex, even though sex holds
    // exactly two values.
    std::string text = "id,sex,diagnosis,score\n";
    for (int i = 1; i <= 60; ++i)
        text += std::to_string(i) + (i % 2 ? ",F," : ",M,") +
                (i == 57              ? "Healty"
                 : i == 20 || i == 40 ? "?healthy"
                 : i % 3              ? "healthy"
                                      : "diseased") +
                "," + std::to_string(i % 7) + ".5\n";
    const Imported question = import(text);
    EXPECT_EQ(question.decision.choice.status, 2); // not the two-valued column beside it
    EXPECT_EQ(question.decision.missing, ImportDecision::Missing::OtherStatus);
    ASSERT_EQ(question.decision.otherStatus.size(), 2u);
    EXPECT_EQ(question.decision.otherStatus[0].text, "?healthy");
    EXPECT_EQ(question.decision.otherStatus[0].lines, 2);
    EXPECT_EQ(question.decision.otherStatus[0].firstLine, 21);
    EXPECT_EQ(question.decision.otherStatus[1].text, "Healty");
    EXPECT_EQ(question.decision.coding, (std::array<std::string, 2>{"healthy", "diseased"}));

    ImportRequest request;
    // Leaving out the other values reads 60 - 3 = 57 cases, and each left-out value is given as
    // its own reason.
    request.leaveOutOther = true;
    const Imported left = import(text, request);
    ASSERT_EQ(left.decision.problem, "");
    EXPECT_EQ(left.decision.choice.abnormal, "diseased");
    EXPECT_EQ(left.cases.casesRead(), 57);
    EXPECT_EQ(field(left, "lines_skipped_by_reason"),
              "2 with the status \"?healthy\" (the first on line 21); 1 with the status \"Healty\" "
              "(line 58)");
    // Too many values of like counts are no coding with a few beside it.
    EXPECT_EQ(import("status,score\nA,1\nB,2\nC,3\n", asked("status", {})).decision.problem,
              "the status column \"status\" (column 1) holds 3 values (\"A\" (1 line, line 2), "
              "\"B\" (1 line, line 3) and \"C\" (1 line, line 4)); a status is one of two");
}

} // namespace

namespace {

// Everything a reading finds, side by side with another reading's: each column's survey, the
// sheet's counts and the cases with the lines left out.
void expectSameReading(const SurveyedCases& a, const SurveyedCases& b) {
    // Fields are compared one by one. The preview is compared only by size, and the reading chosen
    // by readsAlike.
    EXPECT_EQ(a.sheet.error, b.sheet.error);
    EXPECT_EQ(a.sheet.dataLines, b.sheet.dataLines);
    EXPECT_EQ(a.sheet.lines, b.sheet.lines);
    EXPECT_EQ(a.sheet.bytes, b.sheet.bytes);
    EXPECT_EQ(a.sheet.preview.size(), b.sheet.preview.size());
    ASSERT_EQ(a.sheet.columns.size(), b.sheet.columns.size());
    for (std::size_t k = 0; k < a.sheet.columns.size(); ++k) {
        SCOPED_TRACE(std::string("column ") + std::to_string(k + 1));
        const ColumnSummary& x = a.sheet.columns[k];
        const ColumnSummary& y = b.sheet.columns[k];
        EXPECT_EQ(x.values, y.values);
        EXPECT_EQ(x.valueCounts, y.valueCounts);
        EXPECT_EQ(x.valueLines, y.valueLines);
        EXPECT_EQ(x.spellings, y.spellings);
        EXPECT_EQ(x.moreValues, y.moreValues);
        EXPECT_EQ(std::tie(x.filled, x.sampled, x.numbers, x.identifier),
                  std::tie(y.filled, y.sampled, y.numbers, y.identifier));
        EXPECT_EQ(std::tie(x.layout.cells, x.layout.misfits, x.layout.twoWays, x.layout.anyComma),
                  std::tie(y.layout.cells, y.layout.misfits, y.layout.twoWays, y.layout.anyComma));
        ASSERT_EQ(x.layout.examples.size(), y.layout.examples.size());
        for (std::size_t e = 0; e < x.layout.examples.size(); ++e)
            EXPECT_EQ(std::tie(x.layout.examples[e].line, x.layout.examples[e].text),
                      std::tie(y.layout.examples[e].line, y.layout.examples[e].text));
        for (std::size_t m = 0; m < 2; ++m) {
            const NumberLayout::Layout& p = x.layout.layout[m];
            const NumberLayout::Layout& q = y.layout.layout[m];
            EXPECT_EQ(
                std::tie(p.grouped, p.ungroupedLarge, p.decimals, p.mixedDecimals, p.trailingZero),
                std::tie(q.grouped, q.ungroupedLarge, q.decimals, q.mixedDecimals, q.trailingZero));
        }
        EXPECT_EQ(x.reading.description(), y.reading.description());
    }
    ASSERT_EQ(a.readWith.has_value(), b.readWith.has_value());
    // With no reading chosen, neither side has cases to compare.
    if (!a.readWith) return;
    EXPECT_TRUE(readsAlike(*a.readWith, *b.readWith));
    ASSERT_EQ(a.cases.columns.size(), b.cases.columns.size());
    for (std::size_t s = 0; s < a.cases.columns.size(); ++s) {
        EXPECT_EQ(a.cases.columns[s].normal, b.cases.columns[s].normal);
        EXPECT_EQ(a.cases.columns[s].abnormal, b.cases.columns[s].abnormal);
    }
    EXPECT_EQ(a.cases.linesSkipped, b.cases.linesSkipped);
    ASSERT_EQ(a.cases.firstSkipped.size(), b.cases.firstSkipped.size());
    for (std::size_t i = 0; i < a.cases.firstSkipped.size(); ++i)
        EXPECT_EQ(std::tie(a.cases.firstSkipped[i].line, a.cases.firstSkipped[i].reason),
                  std::tie(b.cases.firstSkipped[i].line, b.cases.firstSkipped[i].reason));
    ASSERT_EQ(a.cases.byReason.size(), b.cases.byReason.size());
    for (std::size_t i = 0; i < a.cases.byReason.size(); ++i)
        EXPECT_EQ(std::tie(a.cases.byReason[i].reason, a.cases.byReason[i].lines,
                           a.cases.byReason[i].firstLine),
                  std::tie(b.cases.byReason[i].reason, b.cases.byReason[i].lines,
                           b.cases.byReason[i].firstLine));
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Lines `from` to `to` of a file of some six megabytes in all: an identifier counting lines, a
// status coded yes/no in more than one letter case with other values now and then (one only in
// the later half), a score with
// lines left out and cells that read two ways.
std::string mixedLines(int from, int to) {
    // The ids count from 1. "unknown" appears only for i over 300000, in the later half, and
    // "maybe" is written in lower case before 200000 and upper case after. A score "m,k" reads as
    // a decimal with a comma. Every 5003rd score is empty, every 7919th is not a number, and every
    // 4001st is "1.234", which reads two ways; later assignments win.
    std::string text;
    constexpr int kHalf = 200000;
    for (int i = from; i < to; ++i) {
        const std::string id = std::to_string(i + 1);
        const char* status = i % 991 == 0 && i > 3 * kHalf / 2 ? "unknown"
                             : i % 97 == 0                     ? (i < kHalf ? "maybe" : "MAYBE")
                             : i % 3                           ? (i % 1001 == 0 ? "No" : "no")
                             : i > kHalf && i % 7 == 0         ? "YES"
                                                               : "yes";
        std::string score = std::to_string(i % 1000) + "," + std::to_string(i % 7);
        if (i % 5003 == 0) score = "";
        if (i % 7919 == 0) score = "n/a?";
        if (i % 4001 == 0) score = "1.234";
        text += id + ";" + status + ";" + score + "\n";
    }
    return text;
}

// The file with `middle` between its two halves, and `end` after them.
std::string mixedFile(const std::string& middle, const std::string& end = "") {
    // The header names three columns, so an `end` with four fields is an error in the later half.
    return std::string("id;status;score\n") + mixedLines(0, 200000) + middle +
           mixedLines(200000, 400000) + end;
}

} // namespace

// A large file's later half is read on a second core; the halves joined must be what one
// reading finds, down to the first line of each value and the order of the reasons, and where
// they cannot be joined (a quote open across the middle, an error in the later half, more status
// values than are kept) the file is read again on one core with the same result.
TEST(ScoreImport, ReadsTheHalvesOfALargeFileSideBySideAsOneReading) {
    // With fewer than two cores the file is never split, so every case expects one part and one
    // reading.
    const bool twoCores = std::thread::hardware_concurrency() >= 2;
    ImportRequest leaveOut;
    leaveOut.leaveOutOther = true;
    const struct {
        const char* what;
        std::string text;
        // Parts are pieces of the file read side by side; readings are passes over the file.
        int parts;    // with two cores
        int readings; // with two cores
    } cases[] = {
        {"joined", mixedFile(""), 2, 1},
        // Three and a half megabytes of quoted cells over many lines, in the middle of the file:
        // wherever the split falls in them, it falls inside a quote.
        {"a quote across the middle",
         mixedFile(repeated(std::string("0;no;\"") + repeated("x\n", 5000) + "\"\n", 350)), 1, 2},
        {"more fields than the header in the later half", mixedFile("", "1;no;2;3\n"), 1, 2},
        {"more status values in all than are kept",
         mixedFile("", "1;a;1\n1;b;1\n1;c;1\n1;d;1\n1;e;1\n1;f;1\n"), 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ByteSource halves(c.text);
        // With 1 as the last argument the file may be split. The largest value keeps it in one
        // part, as once.parts checks.
        const SurveyedCases split = surveyAndReadScores(halves, leaveOut, {}, 1);
        ByteSource whole(c.text);
        const SurveyedCases once =
            surveyAndReadScores(whole, leaveOut, {}, std::numeric_limits<std::uint64_t>::max());
        EXPECT_EQ(once.parts, 1);
        EXPECT_EQ(split.parts, twoCores ? c.parts : 1);
        EXPECT_EQ(split.readings, twoCores ? c.readings : 1);
        // Each split reading must match the single reading field for field, including where it
        // fell back to one core.
        expectSameReading(split, once);
    }
}
