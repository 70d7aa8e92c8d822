/*
 * Tests score-file reading and the grouping of one column into a table. Text reaches readScoreFile
 * through a stream under the path "-", or through a temporary file under a real path. One test
 * runs survey, decide and read as separate stages over two ByteSources. Another checks that a
 * single readScoreFile call over a large file gives the same result as those stages, and counts
 * how many readings it took.
 */
#include "core/input/score_reading.h"
#include "core/stats/score_grouping.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace dalvira::core;

namespace {

using Kind = ScoreProblem::Kind;

// The path "-" makes the stream the source; the "nothing on standard input" case below expects the
// empty-input message for exactly this path.
ScoreFile readText(const std::string& text, const ImportRequest& request = {}) {
    std::istringstream in(text);
    return readScoreFile("-", in, request);
}

// Binary mode keeps "\n" line ends as written; the ofstream temporary is destroyed, and so flushed
// and closed, at the end of its full expression, before the path is returned.
std::string temporaryFile(const std::string& name, const std::string& text) {
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// Each case gives the text, the expected problem kind (none for a clean read), its exact message
// and whether it is flagged as being in the cases; only the Refused case gets a request, for a
// status column "grade" the file lacks.
TEST(ScoreReading, StopsWithAProblemOfANamedKind) {
    const struct {
        const char* what;
        std::string text;
        std::optional<Kind> kind;
        std::string problem;
        bool inCases;
    } cases[] = {
        {"cases read", "status,score\n0,1\n1,2\n", std::nullopt, "", false},
        {"nothing on standard input", "", Kind::Unreadable, "is empty: nothing was given on it",
         false},
        {"no text", std::string("status,score\n0,1\0\n", 18), Kind::Unreadable,
         "holds NUL bytes, so it is not a text file", false},
        {"a column that is not there", "status,score\n0,1\n1,2\n", Kind::Refused,
         "there is no column \"grade\" (the columns: \"status\" (column 1), \"score\" (column 2))",
         false},
        {"a coding the file does not tell", "group,score\nA,1\nB,2\n", Kind::Question, "", false},
        {"most lines unreadable", "status,score\n0,1\n1,a\n0,b\n", Kind::MostSkipped, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImportRequest request;
        if (c.kind == Kind::Refused) request.status = "grade";
        const ScoreFile read = readText(c.text, request);
        // Asserting first keeps problem-> from being dereferenced when no problem was expected.
        ASSERT_EQ(read.problem.has_value(), c.kind.has_value());
        if (!c.kind) {
            // The clean text has two data lines under its header, hence two cases read.
            EXPECT_EQ(read.cases.casesRead(), 2);
            continue;
        }
        EXPECT_EQ(read.problem->kind, *c.kind);
        EXPECT_EQ(read.problem->text, c.problem);
        EXPECT_EQ(read.problem->inCases, c.inCases);
    }
    // The question comes as data: which choice is open and the values it is between.
    const ScoreFile asked = readText("group,score\nA,1\nB,2\n");
    EXPECT_EQ(asked.decision.missing, ImportDecision::Missing::Coding);
    EXPECT_EQ(asked.decision.coding, (std::array<std::string, 2>{"A", "B"}));
    // Most lines skipped in one sentence, with the lines that show it.
    EXPECT_EQ(mostLinesSkipped(readText("status,score\n0,1\n1,a\n0,b\n").cases),
              "2 of 3 lines of cases cannot be read, so the columns cannot be what was taken:\n"
              "  line 3: \"a\" is not a number\n  line 4: \"b\" is not a number");
}

// Between deciding and reading the cases, a line is appended to the file, so the second reading
// sees contents that differ from the surveyed ones and must report Changed.
TEST(ScoreReading, StagesAFileAndSeesItChangeBetweenThem) {
    const std::string path = temporaryFile("dalvira_score_reading.csv", "status,score\n0,1\n1,2\n");
    // The empty stream goes with each real path; the cases come from the file at that path.
    std::istringstream none;
    ByteSource first(path, none);
    ScoreFile read = surveyScoreFile(first);
    ASSERT_FALSE(read.problem);
    decideScoreFile(read, {});
    ASSERT_FALSE(read.problem);
    std::ofstream(path, std::ios::app) << "0,3\n";
    ByteSource second(path, none);
    readScoreFileCases(read, second);
    ASSERT_TRUE(read.problem);
    EXPECT_EQ(read.problem->kind, Kind::Changed);
    EXPECT_EQ(read.problem->text, kChangedWhileRead);
    EXPECT_TRUE(read.problem->inCases);

    // A cancelled reading is said to be one, not a file that cannot be read.
    ByteSource again(path, none);
    // A progress callback that returns false ends the survey; the test only requires that some
    // problem is set, with no fixed kind.
    const ScoreFile cancelled = surveyScoreFile(again, [](std::uint64_t) { return false; });
    ASSERT_TRUE(cancelled.problem);
    std::filesystem::remove(path);
}

// A file of `lines` cases over a megabyte and more, `last` written in place of line `at`.
std::string manyCases(char separator, int lines, int at, const std::string& last) {
    // With i % 3 as the test, every third line starts at i = 0 with status 1 and the others have
    // 0; scores cycle from 100 through 1096, so i = 0 gives "1,100" and i = 1 gives "0,101".
    std::string text = std::string("status") + separator + "score\n";
    for (int i = 0; i < lines; ++i) {
        if (i == at) {
            text += last + "\n";
            continue;
        }
        text += std::string(i % 3 ? "0" : "1") + separator + std::to_string(100 + i % 997) + "\n";
    }
    return text;
}

// The file looked over, decided and read in three stages, two readings.
ScoreFile staged(const std::string& path, const ImportRequest& request) {
    std::istringstream none;
    ByteSource first(path, none);
    ScoreFile file = surveyScoreFile(first);
    if (file.problem) return file;
    decideScoreFile(file, request);
    if (file.problem) return file;
    ByteSource second(path, none);
    readScoreFileCases(file, second);
    return file;
}

// One reading serves when the first megabyte decides what the whole file does; a line after it
// that changes the choice (a third status, a decimal comma) sends the cases to a second reading,
// and either way the cases, the choice and the lines left out are the staged reading's.
TEST(ScoreReading, ReadsOnceWhenTheFirstMegabyteSettlesTheChoice) {
    constexpr int kLines = 200000; // about 1.6 MB
    ImportRequest leaveOut;
    leaveOut.leaveOutOther = true;
    ImportRequest comma;
    comma.decimal = DecimalMark::Comma;
    // The first 90% of lines (180000) have status 0, so status 1 first appears only after the
    // first megabyte; the table expects this to need two readings.
    std::string sortedByStatus = "status,score\n";
    for (int i = 0; i < kLines; ++i)
        sortedByStatus +=
            std::string(i < kLines * 9 / 10 ? "0," : "1,") + std::to_string(i % 1000) + "\n";
    const struct {
        const char* what;
        std::string text;
        ImportRequest request;
        int readings;
    } cases[] = {
        {"settled", manyCases(',', kLines, 5, "1,"), {}, 1},
        {"a third status late, left out", manyCases(',', kLines, 190000, "2,5"), leaveOut, 1},
        {"a third status late, asked about", manyCases(',', kLines, 190000, "2,5"), {}, 1},
        {"a decimal comma late", manyCases(';', kLines, 190000, "1;2,5"), {}, 2},
        {"a decimal comma late, the mark given", manyCases(';', kLines, 190000, "1;2,5"), comma, 1},
        {"a small file", "status,score\n0,1\n1,2\n", {}, 1},
        {"sorted by status", sortedByStatus, {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = temporaryFile("dalvira_one_pass.csv", c.text);
        std::istringstream none;
        const ScoreFile once = readScoreFile(path, none, c.request);
        const ScoreFile twice = staged(path, c.request);
        std::filesystem::remove(path);
        EXPECT_EQ(once.readings, c.readings);
        // Whatever path one call takes, it must match the staged result in problem kind, decision,
        // column counts and skipped lines.
        ASSERT_EQ(once.problem.has_value(), twice.problem.has_value());
        if (once.problem) {
            EXPECT_EQ(once.problem->kind, twice.problem->kind);
            EXPECT_EQ(once.decision.missing, twice.decision.missing);
            continue;
        }
        EXPECT_TRUE(readsAlike(once.decision.choice, twice.decision.choice));
        EXPECT_EQ(once.decision.choice.readings[0].description(),
                  twice.decision.choice.readings[0].description());
        ASSERT_EQ(once.cases.columns.size(), 1u);
        EXPECT_EQ(once.cases.columns[0].normal, twice.cases.columns[0].normal);
        EXPECT_EQ(once.cases.columns[0].abnormal, twice.cases.columns[0].abnormal);
        EXPECT_EQ(once.cases.linesSkipped, twice.cases.linesSkipped);
        EXPECT_EQ(mostLinesSkipped(once.cases), mostLinesSkipped(twice.cases));
    }
}

TEST(ScoreReading, GroupsOneColumnIntoATableOrSaysWhyNot) {
    // Scores 1–4 give four rows: normal 1,2,3 fill the first three and abnormal 2,3,4 the last
    // three.
    const ScoreTable small =
        scoreTable({1, 2, 3}, {2, 3, 4}, true, 0, groupedTableTitle("a/b.c.csv"));
    ASSERT_TRUE(small.table());
    // The title keeps only the file name with its last extension dropped: "a/b.c.csv" becomes
    // "b.c"; "-" gives an empty title, and ".hidden" stays whole.
    EXPECT_EQ(small.table()->title, "b.c");
    EXPECT_EQ(small.table()->normal, (std::vector<std::int64_t>{1, 1, 1, 0}));
    EXPECT_EQ(small.table()->abnormal, (std::vector<std::int64_t>{0, 1, 1, 1}));
    EXPECT_EQ(small.table()->from, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(groupedTableTitle("-"), "");
    EXPECT_EQ(groupedTableTitle(".hidden"), ".hidden");

    // More cases of a group than ten fields hold: not grouped at all.
    const std::vector<double> many(static_cast<std::size_t>(kMostCasesOfAGroup) + 1, 1.0);
    const ScoreTable tooMany = scoreTable(many, {2}, true, 0, "t");
    EXPECT_TRUE(tooMany.tooMany);
    EXPECT_FALSE(tooMany.table());
    EXPECT_EQ(tooMany.grouped.categories(), 0u);
    EXPECT_EQ(tooMany.note, "no grouped table: more cases of a group than ten fields of 9999 hold");
    // A count given is tried, and the category it overfills named.
    const std::vector<double> full(10000, 1.0);
    const ScoreTable overfull = scoreTable(full, {2}, true, 5, "t");
    EXPECT_FALSE(overfull.table());
    EXPECT_EQ(overfull.overfull, std::vector<int>{1});
    EXPECT_EQ(overfull.note,
              "no grouped table: category 1 would hold more than 9999 cases of one group");
}

} // namespace
