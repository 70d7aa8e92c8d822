/*
 * Checks that grouping scores into ordered categories keeps the area under the curve, and that the
 * groups are well formed. randomCases makes scores with many ties. bruteForceArea counts every
 * pair, calculatedArea passes a category table through calculate as typed count texts, and
 * bestSquares searches every cut of the sorted score sizes. These serve as references for
 * mannWhitneyArea, trapezoidalArea and groupScores. The tests cover few distinct scores (one
 * category each), many scores (5 to 10 categories that never split a tie and are as even as
 * possible), both score directions, the offered category count and categories too full to enter.
 */
#include "core/stats/calculate.h"
#include "core/stats/score_grouping.h"
#include "core/stats/table_area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>

using namespace dalvira::core;

namespace {

// The two groups' scores, kept apart so each reference can loop over them.
struct Cases {
    std::vector<double> normal, abnormal;
};

// Scores drawn from `values` distinct levels, the abnormal ones shifted up a little, so that
// ties within and across the groups are common.
Cases randomCases(std::mt19937& rng, int values, int nN, int nA) {
    // A level maps to level * 0.25 - 3. For example, with values = 8 a normal level 5 gives -1.75,
    // while an abnormal draw of 5 is raised by 8 / 4 = 2 to 7 (capped at 7) and gives -1.25.
    std::uniform_int_distribution<int> level(0, values - 1);
    Cases c;
    for (int i = 0; i < nN; ++i)
        c.normal.push_back(level(rng) * 0.25 - 3);
    for (int i = 0; i < nA; ++i)
        c.abnormal.push_back(std::min(level(rng) + values / 4, values - 1) * 0.25 - 3);
    return c;
}

// Every (normal, abnormal) pair compared one by one.
double bruteForceArea(const Cases& c, bool higherIsAbnormal) {
    // A tie counts half a win, which makes this the Mann-Whitney estimate of the area. Setting
    // higherIsAbnormal to false counts a win when the abnormal score is lower.
    double wins = 0;
    for (double n : c.normal)
        for (double a : c.abnormal) {
            if (a == n)
                wins += 0.5;
            else if ((a > n) == higherIsAbnormal)
                wins += 1;
        }
    // The sizes are turned into doubles before they are multiplied, so the pair count is not an
    // integer product.
    return wins / (static_cast<double>(c.normal.size()) * static_cast<double>(c.abnormal.size()));
}

// The area Calculate reports for the grouped table, typed in as the window would.
double calculatedArea(const CategoryTable& table) {
    // Category i goes under key i + 1, so the count texts are keyed from 1 while the table counts
    // from 0.
    CountTexts texts;
    for (std::size_t i = 0; i < table.categories(); ++i) {
        texts.normal[i + 1] = std::to_string(table.normal[i]);
        texts.abnormal[i + 1] = std::to_string(table.abnormal[i]);
    }
    AnalysisState state;
    calculate(state, texts);
    return state.area;
}

// The least sum of squared category sizes over every way of cutting `sizes` into `groups`
// non-empty runs, by trying them all.
std::int64_t bestSquares(const std::vector<std::int64_t>& sizes, int groups, std::size_t from = 0) {
    // With one group left, the single run takes every size from `from` to the end.
    if (groups == 1) {
        std::int64_t s = 0;
        for (std::size_t i = from; i < sizes.size(); ++i)
            s += sizes[i];
        return s * s;
    }
    // `end` is exclusive. The loop bound leaves at least one size for each of the groups - 1 runs
    // still to cut. For example, sizes {2, 3, 1} into 2 groups: end 1 gives 4 + 16 = 20 and end 2
    // gives 25 + 1 = 26, so the best is 20.
    std::int64_t best = INT64_MAX, run = 0;
    for (std::size_t end = from + 1; end + groups - 1 <= sizes.size(); ++end) {
        run += sizes[end - 1];
        best = std::min(best, run * run + bestSquares(sizes, groups - 1, end));
    }
    return best;
}

// Over 300 rounds there are 2 to 41 levels and 1 to 17 normal and 1 to 23 abnormal cases, each
// tried in both directions. The tolerance allows only rounding.
TEST(ScoreGrouping, UngroupedAreaIsTheBruteForceMannWhitneyCount) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        const Cases c = randomCases(rng, 2 + round % 40, 1 + round % 17, 1 + round % 23);
        for (bool higher : {true, false})
            EXPECT_NEAR(*mannWhitneyArea(c.normal, c.abnormal, higher), bruteForceArea(c, higher),
                        1e-12);
    }
    // An empty group gives no area: the optional is empty.
    EXPECT_FALSE(mannWhitneyArea({}, {1.0}));
    EXPECT_FALSE(mannWhitneyArea({1.0}, {}));
}

// With at most ten distinct scores the request for 5 does not apply. The table has one category
// per distinct score, and each category's range starts and ends at that score.
TEST(ScoreGrouping, GroupingIntoTheValuesThemselvesKeepsTheArea) {
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        const int values = 2 + round % 9; // 2..10 distinct scores
        const Cases c = randomCases(rng, values, 1 + round % 50, 1 + round % 37);
        for (bool higher : {true, false}) {
            const CategoryTable table = groupScores(c.normal, c.abnormal, 5, higher);
            ASSERT_EQ(static_cast<int>(table.categories()), distinctScores(c.normal, c.abnormal));
            EXPECT_EQ(table.from, table.to);
            const double area = *mannWhitneyArea(c.normal, c.abnormal, higher);
            // Calculate needs two categories; one distinct score makes no curve.
            if (table.categories() >= 2) {
                EXPECT_NEAR(calculatedArea(table), area, 1e-12);
            }
            // The trapezoid sum over the categories equals the pair count because no category
            // mixes two scores.
            EXPECT_NEAR(*trapezoidalArea(table), area, 1e-12);
        }
    }
}

// Rounds with ten or fewer distinct scores are skipped, since those are not grouped. The rest must
// have exactly the 5 to 10 categories asked for, each one non-empty.
TEST(ScoreGrouping, ManyScoresGroupInOrderWithoutSplittingTies) {
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        const Cases c = randomCases(rng, 11 + round % 60, 5 + round % 90, 5 + round % 70);
        if (distinctScores(c.normal, c.abnormal) <= 10) continue;
        const int groups = 5 + round % 6;
        for (bool higher : {true, false}) {
            const CategoryTable table = groupScores(c.normal, c.abnormal, groups, higher);
            ASSERT_EQ(static_cast<int>(table.categories()), groups);
            for (std::size_t i = 0; i < table.categories(); ++i) {
                EXPECT_GT(table.normal[i] + table.abnormal[i], 0);
                // Every case scoring within the category's range is counted in it.
                const auto within = [&](const std::vector<double>& scores) {
                    return std::count_if(scores.begin(), scores.end(), [&](double s) {
                        return s >= table.from[i] && s <= table.to[i];
                    });
                };
                // Counting the raw cases inside each range shows that a category holds every case
                // in its range and nothing else.
                EXPECT_EQ(table.normal[i], within(c.normal));
                EXPECT_EQ(table.abnormal[i], within(c.abnormal));
                if (i == 0) continue;
                // Category 1 is the most normal; ranges never overlap, so no tie is split.
                if (higher)
                    EXPECT_LT(table.to[i - 1], table.from[i]);
                else
                    EXPECT_GT(table.from[i - 1], table.to[i]);
            }
            // The totals show that no case is lost or counted twice.
            EXPECT_EQ(table.normalCases(), static_cast<std::int64_t>(c.normal.size()));
            EXPECT_EQ(table.abnormalCases(), static_cast<std::int64_t>(c.abnormal.size()));
        }
    }
}

// Only 11 to 15 levels are used, so the exhaustive search stays small. The call uses the default
// direction. The grouping's sum of squared category sizes must equal the least that any cut into
// runs of distinct scores allows.
TEST(ScoreGrouping, SizesAreAsNearEqualAsTheTiesAllow) {
    std::mt19937 rng(5);
    for (int round = 0; round < 150; ++round) {
        const Cases c = randomCases(rng, 11 + round % 5, 10 + round % 200, 10 + round % 150);
        if (distinctScores(c.normal, c.abnormal) <= 10) continue;
        const int groups = 5 + round % 6;
        const CategoryTable table = groupScores(c.normal, c.abnormal, groups);
        std::int64_t squares = 0;
        for (std::size_t i = 0; i < table.categories(); ++i)
            squares +=
                (table.normal[i] + table.abnormal[i]) * (table.normal[i] + table.abnormal[i]);
        // The sizes of the distinct scores, in order, for the exhaustive search.
        std::map<double, std::int64_t> bySize;
        for (double s : c.normal)
            ++bySize[s];
        for (double s : c.abnormal)
            ++bySize[s];
        // A std::map keeps its keys in increasing order, so these sizes follow the scores upward,
        // as the runs must.
        std::vector<std::int64_t> sizes;
        for (const auto& [score, count] : bySize)
            sizes.push_back(count);
        EXPECT_EQ(squares, bestSquares(sizes, groups)) << "round " << round;
    }
}

// There are five distinct scores (9, 8, 7, 2, 1), so there are five categories. With lower scores
// more abnormal they run from 9 down to 1, and category index 1 is the score 8: two normal cases
// and one abnormal.
TEST(ScoreGrouping, LowerScoresMoreAbnormalPutTheHighestScoresFirst) {
    const std::vector<double> normal{9, 8, 8, 7}, abnormal{1, 2, 8};
    const CategoryTable table = groupScores(normal, abnormal, 5, false);
    ASSERT_EQ(table.categories(), 5u);
    EXPECT_EQ(table.from.front(), 9);
    EXPECT_EQ(table.from.back(), 1);
    EXPECT_EQ(table.normal[1], 2); // the two 8s of the normal group stay together
    EXPECT_EQ(table.abnormal[1], 1);
    EXPECT_NEAR(*trapezoidalArea(table), *mannWhitneyArea(normal, abnormal, false), 1e-12);
}

// The offer is the number of distinct scores when there are no more than ten, at most 10 when
// there are more, and 0 with no scores.
TEST(ScoreGrouping, CategoryCountsOfferedAndHeld) {
    const std::vector<double> three{1, 2, 3}, many{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(defaultGroupCount(three, {2}), 3);
    EXPECT_EQ(defaultGroupCount(many, {}), 10);
    EXPECT_EQ(defaultGroupCount({}, {}), 0);
    // Asked for outside 5..10, more than ten scores still group into 5..10 categories.
    EXPECT_EQ(groupScores(many, {}, 2).categories(), 5u);
    EXPECT_EQ(groupScores(many, {}, 40).categories(), 10u);
    EXPECT_EQ(groupScores({}, {}, 7).categories(), 0u);
}

// The scores 1, 2 and 3 make three categories. The first holds 10000 normal cases and is named by
// its number counted from 1; with 9999 it is not named, nor is the second category's 9999 abnormal
// cases.
TEST(ScoreGrouping, CategoriesTooFullForAFieldAreNamed) {
    std::vector<double> normal(10000, 1.0), abnormal(9999, 2.0);
    abnormal.push_back(3.0);
    EXPECT_EQ(overfullCategories(groupScores(normal, abnormal, 10)), std::vector<int>{1});
    normal.pop_back();
    EXPECT_TRUE(overfullCategories(groupScores(normal, abnormal, 10)).empty());
}

} // namespace
