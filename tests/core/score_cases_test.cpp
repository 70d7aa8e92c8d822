/*
 * Checks the path from text to cases. readScoreSheet splits the text into rows of cells,
 * guessColumns picks the status and score columns into a ScoreChoice, guessStatusValues picks the
 * abnormal and normal values from the status column's values, and readCases sorts each line's
 * score into the normal or abnormal list and lists the lines it cannot read. The steps share that
 * one ScoreChoice and must run in this order, since each reads what the one before filled in. Most
 * tests run a table of inputs against expected results and label each failure with its input.
 */
#include "core/score_cases.h"

#include <gtest/gtest.h>

#include <string>

using namespace dalvira::core;

namespace {

// The choice is copied out only when the caller passes a place for it. readCases then reads with
// the same choice that both guesses filled.
ScoreCases readWithGuesses(const std::string& text, ScoreChoice* chosen = nullptr) {
    const ScoreSheet sheet = readScoreSheet(text);
    ScoreChoice choice;
    guessColumns(sheet, choice);
    guessStatusValues(columnValues(sheet, choice.statusColumn), choice);
    if (chosen) *chosen = choice;
    return readCases(sheet, choice);
}

// Indices count from 0. Header words match whatever their letter case, as "Score" shows. When no
// header word matches, status is column 0 and score is column 1.
TEST(ScoreCases, ColumnsAreGuessedFromTheHeaderElseTheFirstTwo) {
    struct Case {
        const char* text;
        int status, score;
    } const cases[] = {
        {"id,Score,Truth\n1,0.5,abnormal\n", 2, 1},
        {"patient\trating\tgroup\n7\t3\tnormal\n", 2, 1},
        {"reader,class,value\nA,1,4\n", 1, 2},
        {"name,score\nx,3\n", 0, 1},          // only the score named: status is the first other
        {"score,label\n3,x\n", 1, 0},         // the first other column is the second
        {"Status,reading\nnormal,3\n", 0, 1}, // only the status named
        {"a,b,c\nnormal,3,4\n", 0, 1},
        {"normal,3\nabnormal,4\n", 0, 1}, // no header at all
    };
    for (const Case& c : cases) {
        ScoreChoice choice;
        guessColumns(readScoreSheet(c.text), choice);
        EXPECT_EQ(choice.statusColumn, c.status) << c.text;
        EXPECT_EQ(choice.scoreColumn, c.score) << c.text;
    }
}

// Known words decide whatever order they come in, and "1" is abnormal beside "0". With no known
// word the first value listed is abnormal, and a lone value leaves normal empty.
TEST(ScoreCases, StatusValuesAreGuessedByTheUsualWords) {
    struct Case {
        std::vector<std::string> values;
        const char *abnormal, *normal;
    } const cases[] = {
        {{"normal", "abnormal"}, "abnormal", "normal"},
        {{"Abnormal", "Normal"}, "Abnormal", "Normal"},
        {{"0", "1"}, "1", "0"},
        {{"yes", "no"}, "yes", "no"},
        {{"control", "case"}, "case", "control"},
        {{"benign", "malignant"}, "malignant", "benign"},
        {{"B", "A"}, "B", "A"},
        {{"only"}, "only", ""},
    };
    for (const Case& c : cases) {
        ScoreChoice choice;
        guessStatusValues(c.values, choice);
        EXPECT_EQ(choice.abnormalValue, c.abnormal) << c.values[0];
        EXPECT_EQ(choice.normalValue, c.normal) << c.values[0];
    }
}

TEST(ScoreCases, LinesThatCannotBeReadAreListedByLineNumber) {
    const std::string text = "status,score\r\n"         // 1
                             "normal,1.5\r\n"           // 2
                             "abnormal,\r\n"            // 3: no score
                             "\r\n"                     // 4: blank, skipped
                             "normal,high\r\n"          // 5: not a number
                             "unknown,2\r\n"            // 6: neither status
                             "abnormal,3e0\r\n"         // 7
                             ",4\r\n"                   // 8: no status
                             "normal,nan\r\n"           // 9: not finite
                             "abnormal\r\n"             // 10: short line
                             "\"abnormal\", +2.5 \r\n"; // 11: quoted, blanks around
    const ScoreCases cases = readWithGuesses(text);
    EXPECT_EQ(cases.normal, (std::vector<double>{1.5}));
    EXPECT_EQ(cases.abnormal, (std::vector<double>{3.0, 2.5}));
    EXPECT_EQ(cases.unreadableLines, (std::vector<int>{3, 5, 6, 8, 9, 10}));
}

// The delimiter found on the first line is used for every line. Status "1" is guessed abnormal
// beside "0", and the out-parameter shows that choice.
TEST(ScoreCases, TabsSplitWhenTheFirstLineHasOne) {
    ScoreChoice choice;
    const ScoreCases cases = readWithGuesses("\xEF\xBB\xBFgroup\tscore\n0\t1,5\n1\t2\n", &choice);
    // The comma is part of the cell in a tab-separated file, so "1,5" is no number.
    EXPECT_EQ(cases.unreadableLines, (std::vector<int>{2}));
    EXPECT_EQ(cases.abnormal, (std::vector<double>{2}));
    EXPECT_EQ(choice.abnormalValue, "1");
}

// A doubled quote inside a quoted cell becomes one quote, and the comma inside quotes does not
// split the cell.
TEST(ScoreCases, QuotedCellsKeepTheirDelimitersAndQuotes) {
    const ScoreSheet sheet = readScoreSheet("\"a, b\",\"say \"\"hi\"\"\",3\n");
    ASSERT_EQ(sheet.rows.size(), 1u);
    EXPECT_EQ(sheet.rows[0].cells, (std::vector<std::string>{"a, b", "say \"hi\"", "3"}));
    EXPECT_EQ(sheet.columnCount(), 3);
}

} // namespace
