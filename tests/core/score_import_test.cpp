#include "core/score_import.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace dalvira::core;

namespace {

struct Imported {
    ScoreSheet sheet;
    ImportDecision decision;
    ScoreCases cases;
};

Imported import(const std::string& text, const ImportRequest& request = {}) {
    Imported out;
    ByteSource first(text);
    out.sheet = surveyScores(first);
    if (!out.sheet.error.empty()) return out;
    out.decision = decideImport(out.sheet, request);
    if (!out.decision.problem.empty()) return out;
    ByteSource second(text);
    out.cases = readScoreCases(second, out.sheet, out.decision.choice);
    return out;
}

std::string sepsisFile() {
    std::string text = "patient_id,age,heart_rate,pct,sepsis\n";
    for (int i = 1; i <= 300; ++i)
        text += std::to_string(1000 + i) + "," + std::to_string(20 + i % 60) + "," +
                std::to_string(60 + i % 50) + "," + std::to_string(i % 17) + ".5," +
                (i % 3 ? "0" : "1") + "\n";
    return text;
}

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
        EXPECT_EQ(got.cases.linesSkipped, 0);
    }
    const Imported comma = import("status;score\n1;0,9\n0;0,1\n");
    EXPECT_DOUBLE_EQ(comma.cases.columns[0].abnormal[0], 0.9);
}

TEST(ScoreImport, AsksRatherThanGuesses) {
    struct Case {
        const char* what;
        std::string text;
        ImportDecision::Missing missing;
        const char* problem;
    };
    // clang-format off
    const Case cases[] = {
        {"an unknown coding", "group,score\nA,1\nB,2\n", ImportDecision::Missing::Coding,
         "the status column \"group\" (column 1) holds \"A\" and \"B\"; give --abnormal VALUE to "
         "say which marks the abnormal cases"},
        {"scores in several unnamed columns", sepsisFile(), ImportDecision::Missing::Score,
         "more than one column could hold the score (\"age\" (column 2), \"heart_rate\" (column "
         "3), \"pct\" (column 4)); give --score COLUMN"},
        {"no status", "a,b\n1,2\n3,4\n5,6\n", ImportDecision::Missing::Status,
         "no column holds a status (two values, one for the normal cases and one for the "
         "abnormal); give --status COLUMN"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Imported got = import(c.text);
        EXPECT_EQ(got.decision.missing, c.missing);
        EXPECT_EQ(got.decision.problem, c.problem);
    }
    // The sepsis file's status is found; the identifier is never the score.
    const Imported sepsis = import(sepsisFile(), {"", {"pct"}, "", {}});
    ASSERT_EQ(sepsis.decision.problem, "");
    EXPECT_EQ(sepsis.decision.choice.status, 4);
    EXPECT_EQ(sepsis.cases.casesRead(), 300);
    EXPECT_TRUE(sepsis.sheet.columns[0].identifier);
}

TEST(ScoreImport, OptionsNameColumnsAndCoding) {
    const std::string text = "id,group,a,b\n1,A,0.1,5\n2,B,0.9,6\n3,A,0.2,4\n";
    const Imported byName = import(text, {"group", {"b"}, "B", false});
    ASSERT_EQ(byName.decision.problem, "");
    EXPECT_EQ(byName.decision.choice.scores, std::vector<int>{3});
    EXPECT_EQ(byName.decision.choice.normal, "A");
    EXPECT_FALSE(byName.decision.choice.higherIsAbnormal);
    const Imported twoScores = import(text, {"2", {"a", "4"}, "B", {}});
    ASSERT_EQ(twoScores.cases.columns.size(), 2u);
    EXPECT_EQ(twoScores.cases.columns[1].normal, (std::vector<double>{5, 4}));

    EXPECT_EQ(import(text, {"grp", {}, "", {}}).decision.problem,
              "there is no column \"grp\" (the columns: \"id\" (column 1), \"group\" (column 2), "
              "\"a\" (column 3), \"b\" (column 4))");
    EXPECT_EQ(import(text, {"group", {"a"}, "C", {}}).decision.problem,
              "the status column \"group\" (column 2) holds \"A\" and \"B\", not \"C\"");
    EXPECT_EQ(import(text, {"a", {"b"}, "", {}}).decision.problem,
              "the status column \"a\" (column 3) holds more than two values (\"0.1\", \"0.9\" "
              "and \"0.2\", ...); a status is one of two");
}

TEST(ScoreImport, CountsAndNamesTheLinesLeftOut) {
    const Imported got = import("status,score\n1,2\n0,x\n1,\n,5\n0,1\n\"1,2\n");
    ASSERT_EQ(got.decision.problem, "");
    EXPECT_EQ(got.cases.casesRead(), 2);
    EXPECT_EQ(got.cases.linesSkipped, 4);
    ASSERT_EQ(got.cases.firstSkipped.size(), 4u);
    EXPECT_EQ(got.cases.firstSkipped[0].line, 3);
    EXPECT_EQ(got.cases.firstSkipped[0].reason, "\"x\" is not a number");
    EXPECT_EQ(got.cases.firstSkipped[1].reason, "no score");
    EXPECT_EQ(got.cases.firstSkipped[2].reason, "no status");
    EXPECT_EQ(got.cases.firstSkipped[3].reason, "a quote is not closed");
    EXPECT_TRUE(got.cases.mostSkipped());
}

TEST(ScoreImport, RefusesWhatIsNotAFileOfCases) {
    EXPECT_EQ(import("").sheet.error, "is empty");
    EXPECT_EQ(import("status,score\n").sheet.error, "holds no cases");
    EXPECT_EQ(import(std::string(3, '\0') + "a").sheet.error,
              "holds NUL bytes, so it is not a text file");
    EXPECT_EQ(import(std::string(2 << 20, 'x')).sheet.error,
              "has a line longer than 1 MB (line 1), so it is not a file of cases");
}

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

} // namespace
