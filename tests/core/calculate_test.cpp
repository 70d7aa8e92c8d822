/*
 * Checks calculate, which reads two rows of count texts (normal and abnormal, cut scores 1 to 10)
 * into an AnalysisState and returns a CalcOutcome holding result texts, totals, a stop flag and an
 * optional message. The helpers turn columns written cut score 1 first into CountTexts indexed
 * from 1, so each table reads left to right. Every case runs on a fresh AnalysisState, except the
 * stop test, which first runs the first worked example so that the stop's reset of the state can
 * be seen. Cases come from the shared worked examples and from local tables of edge cases.
 */
#include "core/stats/calculate.h"
#include "core/text/number_text.h"
#include "support/worked_examples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace dalvira::core;
using dalvira::test::WorkedExample;

namespace {

using Column = std::vector<std::string>; // cut score 1 first; "" is an empty field

// Column entry i goes to slot i + 1, because CountTexts is indexed by cut score from 1; slots past
// the column's length are not written.
CountTexts fields(const Column& normal, const Column& abnormal) {
    CountTexts texts;
    for (std::size_t i = 0; i < normal.size(); ++i)
        texts.normal[i + 1] = normal[i];
    for (std::size_t i = 0; i < abnormal.size(); ++i)
        texts.abnormal[i + 1] = abnormal[i];
    return texts;
}

// Builds cutScore empty fields with text in the last one, so only(10, "4") fills cut score 10
// alone. cutScore must be at least 1, because back() on an empty vector is undefined.
Column only(int cutScore, const std::string& text) {
    Column column(static_cast<std::size_t>(cutScore));
    column.back() = text;
    return column;
}

CountTexts fields(const WorkedExample& example) {
    return fields(example.normal, example.abnormal);
}

// --- Results: every text the four result areas show -------------------------------------

struct ResultCase {
    const char* name;
    Column normal, abnormal;
    ResultTexts expected;
    // The expected state.nc, which is the highest cut score holding data; the TotalTexts case
    // "highest occupied, not how many" shows it is not the number of filled columns.
    int nc;
    const char* warning; // nullptr: no message at all
};

// warning is always nullptr here, so a worked example only passes if its outcome carries no
// message, which needs five or more cut scores.
ResultCase resultCase(const WorkedExample& example) {
    return {example.name.c_str(),
            example.normal,
            example.abnormal,
            {example.area, example.se, example.z, example.p},
            int(example.columnTotals.size()),
            nullptr};
}

// For "two categories", .75 is the share of normal-abnormal pairs in which the abnormal case has
// the higher cut score, with ties counted as half: (8·7 + (7·2 + 3·8)/2) / 100 = 75/100. The
// reversed table in "perfectly wrong" gives area 0, yet its z text is still "Inf".
const ResultCase kResultCases[] = {
    {"five categories",
     {"12", "9", "7", "5", "3"},
     {"6", "7", "8", "9", "10"},
     {".6715", ".0615", "2.788", ".0053"},
     5,
     nullptr},
    {"six categories",
     {"9", "7", "6", "5", "4", "3"},
     {"5", "6", "6", "5", "4", "5"},
     {".5811", ".0713", "1.138", ".2549"},
     6,
     nullptr},
    {"all ten in use",
     {"5", "4", "3", "3", "2", "2", "1", "1", "1", "3"},
     {"1", "1", "1", "2", "2", "3", "3", "4", "4", "6"},
     {".7415", ".0686", "3.521", ".0004"},
     10,
     nullptr},
    {"two categories warn first",
     {"7", "3"},
     {"2", "8"},
     {".75", ".1117", "2.238", ".0252"},
     2,
     "2 cutpoints may not reliably define a curve. Use 5 or more if possible."},
    {"no discrimination",
     Column(10, "1"),
     Column(10, "1"),
     {".5", ".1323", "0", ".9999"},
     10,
     nullptr},
    {"perfect separation",
     {"5", "5", "0"},
     {"0", "0", "5"},
     {"1", "0", "Inf", "<.0001"},
     3,
     "3 cutpoints may not reliably define a curve. Use 5 or more if possible."},
    {"perfectly wrong",
     {"0", "0", "5"},
     {"5", "5", "0"},
     {"0", "0", "Inf", "<.0001"},
     3,
     "3 cutpoints may not reliably define a curve. Use 5 or more if possible."},
};

// Results are compared as exact text, so the formatting is under test as well: a zero before the
// point is dropped, a zero value prints as "0", and a p below .0001 prints as "<.0001".
TEST(Calculate, ResultTextsAndWarnings) {
    std::vector<ResultCase> cases;
    for (const WorkedExample& example : dalvira::test::workedExamples())
        cases.push_back(resultCase(example));
    cases.insert(cases.end(), std::begin(kResultCases), std::end(kResultCases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisState state;
        const CalcOutcome outcome = calculate(state, fields(c.normal, c.abnormal));
        // ASSERT returns from the whole test, so a stop in one case skips all later cases;
        // SCOPED_TRACE names the case that failed.
        ASSERT_FALSE(outcome.stopped);
        EXPECT_EQ(outcome.results.auc, c.expected.auc);
        EXPECT_EQ(outcome.results.se, c.expected.se);
        EXPECT_EQ(outcome.results.z, c.expected.z);
        EXPECT_EQ(outcome.results.p, c.expected.p);
        EXPECT_EQ(state.nc, c.nc);
        // A successful run must leave dirty at "no", whatever it held before.
        EXPECT_EQ(state.dirty, "no");
        if (c.warning) {
            ASSERT_TRUE(outcome.message);
            EXPECT_EQ(outcome.message->kind, CalcMessage::Kind::Warning);
            EXPECT_EQ(outcome.message->text, c.warning);
        } else {
            EXPECT_FALSE(outcome.message);
        }
    }
}

// Checks the arrays the graph reads: row 3 of roc holds column totals as integers, and fpr and tpr
// fall from 1 at index 1 to 0 at index 10.
TEST(Calculate, FirstExampleLeavesTheStateTheGraphReads) {
    AnalysisState state;
    const WorkedExample& example = dalvira::test::firstExample();
    calculate(state, fields(example));
    Column columnTotals = example.columnTotals;
    // Cut scores past the example's last column have a total of 0.
    columnTotals.resize(10, "0");
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(std::to_string(state.roc[3][n]), columnTotals[std::size_t(n - 1)]) << n;
    EXPECT_EQ(state.fpr[1], 1.0);
    EXPECT_EQ(state.tpr[1], 1.0);
    for (int j = 1; j < 11; ++j) {
        // j runs to 10, so this compares index 10 with index 11; fpr and tpr are therefore read
        // through index 11.
        EXPECT_GE(state.fpr[j], state.fpr[j + 1]);
        EXPECT_GE(state.tpr[j], state.tpr[j + 1]);
    }
    EXPECT_EQ(state.fpr[10], 0.0);
    EXPECT_EQ(state.tpr[10], 0.0);
    EXPECT_EQ(state.auc[11], 0.0);
    // The exact EXPECT_EQ on doubles holds only if area is summed in this same order, index 1
    // upward.
    double sum = 0;
    for (int i = 1; i <= 10; ++i)
        sum = state.auc[i] + sum;
    EXPECT_EQ(state.area, sum);
}

// --- Totals ---------------------------------------------------------------------------------

TEST(Calculate, TotalTexts) {
    struct TotalCase {
        std::string name;
        Column normal, abnormal;
        std::string row1, row2, total;
        Column columns; // all ten texts
        // The expected shownColumns, which must also equal state.nc.
        int shown;
    };
    std::vector<TotalCase> cases;
    for (const WorkedExample& e : dalvira::test::workedExamples()) {
        Column columns = e.columnTotals;
        columns.resize(10, "0");
        cases.push_back({e.name, e.normal, e.abnormal, e.normalTotal, e.abnormalTotal, e.total,
                         columns, int(e.columnTotals.size())});
    }
    // "leading zeros count" reads "0012" as 12 and "0003" as 3. Column 1 is 12 + 1 = 13, column 5
    // is 1 + 3 = 4, the normal row is 12 + 4 = 16, the abnormal row 4 + 3 = 7, and the total is
    // 23. Empty fields add 0, as the first case shows.
    const TotalCase more[] = {
        {"data only at 9 and 10",
         {"", "", "", "", "", "", "", "", "1", "4"},
         {"", "", "", "", "", "", "", "", "0", "2"},
         "5",
         "2",
         "7",
         {"0", "0", "0", "0", "0", "0", "0", "0", "1", "6"},
         10},
        {"highest occupied, not how many",
         {"", "3", "", "", "", "", "4"},
         {"", "1", "", "", "", "", "2"},
         "7",
         "3",
         "10",
         {"0", "4", "0", "0", "0", "0", "6", "0", "0", "0"},
         7},
        {"leading zeros count",
         {"0012", "1", "1", "1", "1"},
         {"1", "1", "1", "1", "0003"},
         "16",
         "7",
         "23",
         {"13", "2", "2", "2", "4", "0", "0", "0", "0", "0"},
         5},
    };
    cases.insert(cases.end(), std::begin(more), std::end(more));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisState state;
        const CalcOutcome outcome = calculate(state, fields(c.normal, c.abnormal));
        ASSERT_FALSE(outcome.stopped);
        EXPECT_EQ(outcome.totals.row1, c.row1);
        EXPECT_EQ(outcome.totals.row2, c.row2);
        EXPECT_EQ(outcome.totals.total, c.total);
        for (int n = 1; n <= 10; ++n)
            EXPECT_EQ(outcome.totals.col[n], c.columns[n - 1]) << n;
        EXPECT_EQ(outcome.totals.shownColumns, c.shown);
        EXPECT_EQ(state.nc, c.shown);
    }
}

TEST(Calculate, WarningOnlyForTwoToFourCutScores) {
    // Every column holds 3 normal and 2 abnormal cases, so only the number of cut scores changes.
    // Counts 2 to 4 must warn and 5 to 10 must not.
    for (int c = 2; c <= 10; ++c) {
        AnalysisState state;
        const CalcOutcome outcome = calculate(state, fields(Column(c, "3"), Column(c, "2")));
        ASSERT_FALSE(outcome.stopped) << c;
        if (c <= 4) {
            ASSERT_TRUE(outcome.message) << c;
            // With c = 2 this gives the same text as the "two categories warn first" case.
            EXPECT_EQ(outcome.message->text, std::to_string(c) + messages::kFewCutpointsSuffix);
        } else {
            EXPECT_FALSE(outcome.message) << c;
        }
    }
}

// --- Stops ----------------------------------------------------------------------------------

struct StopCase {
    const char* name;
    Column normal, abnormal;
    std::string message;
    bool tableComplete; // stopped after the whole table was read
};

// "lowest half-filled pair reported" has half-filled pairs at 1 and 2 and an unpaired normal count
// at 3, and only cut score 1 may be named. "half-filled at 3 after data" has full pairs at 1 and
// 2.
const StopCase kStopCases[] = {
    {"all empty", {}, {}, messages::kNoData, true},
    {"zeros only", {"0"}, {"0"}, messages::kNoData, true},
    {"lowest half-filled pair reported",
     {"1", "", "5"},
     {"", "2"},
     std::string(messages::kHalfFilledPrefix) + "1",
     false},
    {"half-filled at 10", Column(10, "1"), Column(9, "1"),
     std::string(messages::kHalfFilledPrefix) + "10", false},
    {"half-filled at 3 after data",
     {"4", "5", "5"},
     {"2", "3"},
     std::string(messages::kHalfFilledPrefix) + "3",
     false},
    {"one category", {"4"}, {"2"}, messages::kInsufficient, true},
    // The same cases in a higher category separate no better than in the first.
    {"one category, the third", {"0", "", "4"}, {"0", "", "2"}, messages::kInsufficient, true},
    {"one category, the last", only(10, "4"), only(10, "2"), messages::kInsufficient, true},
    {"normal row all zero", {"0", "0", "0"}, {"1", "2", "3"}, messages::kNoNormalCases, true},
    {"abnormal row all zero",
     {"1", "2", "3", "4", "5", "6"},
     Column(6, "0"),
     messages::kNoNonnormalCases,
     true},
};

// A stop must undo the earlier analysis, setting dirty to "no" and every result field and array
// slot 1 to 11 back to zero.
TEST(Calculate, StopsLeaveTheResetStateAndTheTableReadSoFar) {
    for (const auto& c : kStopCases) {
        SCOPED_TRACE(c.name);
        AnalysisState state;
        // dirty is then forced to "yes", so the check below shows that the stop itself sets it to
        // "no".
        calculate(state, fields(dalvira::test::firstExample())); // an earlier analysis
        state.dirty = "yes";

        const CountTexts texts = fields(c.normal, c.abnormal);
        const CalcOutcome outcome = calculate(state, texts);
        ASSERT_TRUE(outcome.stopped);
        ASSERT_TRUE(outcome.message);
        EXPECT_EQ(outcome.message->kind, CalcMessage::Kind::Stop);
        EXPECT_EQ(outcome.message->text, c.message);

        EXPECT_EQ(state.dirty, "no");
        EXPECT_EQ(state.area, 0.0);
        EXPECT_EQ(state.se, 0.0);
        EXPECT_EQ(state.nc, 0);
        for (int i = 1; i <= 11; ++i) {
            EXPECT_EQ(state.auc[i], 0.0);
            EXPECT_EQ(state.fpr[i], 0.0);
            EXPECT_EQ(state.tpr[i], 0.0);
        }
        // The pairs read before the stop keep their counts; row 3 only once all are read.
        const int stopAt = c.tableComplete ? 11 : std::stoi(c.message.substr(c.message.rfind(' ')));
        for (int n = 1; n <= 10; ++n) {
            const std::int64_t normal = n < stopAt ? countFromText(texts.normal[n]) : 0;
            const std::int64_t abnormal = n < stopAt ? countFromText(texts.abnormal[n]) : 0;
            EXPECT_EQ(state.roc[1][n], normal) << n;
            EXPECT_EQ(state.roc[2][n], abnormal) << n;
            // Row 3 stays all zero unless the whole table was read, even for pairs read before the
            // stop.
            EXPECT_EQ(state.roc[3][n], c.tableComplete ? normal + abnormal : 0) << n;
        }
    }
}

TEST(Calculate, RoundingNeverCarriesTheAreaPastOne) {
    // Found by fuzzing: the trapezoids of this perfect separation summed to 1 + 2e-16.
    AnalysisState state;
    // The normal cases fill cut scores 1 to 8 and the abnormal cases only 9, so the separation is
    // perfect. area must come out as exactly 1.0, with se exactly 0.
    const CalcOutcome outcome =
        calculate(state, fields({"6", "45999985", "1", "0", "16", "6", "61", "766", "0"},
                                {"0", "0", "0", "0", "0", "0", "0", "0", "3"}));
    ASSERT_FALSE(outcome.stopped);
    EXPECT_EQ(state.area, 1.0);
    EXPECT_EQ(state.se, 0.0);
    EXPECT_EQ(outcome.results.auc, "1");
    EXPECT_EQ(outcome.results.p, "<.0001");
}

TEST(Calculate, AnyTextIsReadSoundly) {
    // The window only lets digits through, but whatever reaches the core must stay sound.
    AnalysisState state;
    // Only four cells are pinned: an oversized number is limited to kMaxCount, "1e9" counts as 1
    // and " 12" as 12. The other texts need only leave the run unstopped, area within 0 to 1 and
    // se finite.
    const CalcOutcome outcome = calculate(
        state, fields({"-3", "x", "99999999999999999999", " 12"}, {"1e9", "+", "7", "\xff"}));
    ASSERT_FALSE(outcome.stopped);
    EXPECT_EQ(state.roc[1][3], kMaxCount);
    EXPECT_EQ(state.roc[2][1], 1);
    EXPECT_EQ(state.roc[1][4], 12);
    EXPECT_GE(state.area, 0.0);
    EXPECT_LE(state.area, 1.0);
    EXPECT_TRUE(std::isfinite(state.se));
}

} // namespace
