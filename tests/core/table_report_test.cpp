/*
 * Checks that the empirical ROC curve built from an analysis steps through its distinct scores and
 * encloses the analysis's area in either direction. It also checks that reportOfTable runs a table
 * through the calculation and passes on its stopping message. The helper trapezoids measures a
 * curve's area for these checks.
 */
#include "core/report/table_report.h"

#include <gtest/gtest.h>

#include <random>

using namespace dalvira::core;

namespace {

// Area under points taken in order of rising fpr: each step adds its width times the mean of its
// two tpr values. A curve of fewer than two points has area 0.
double trapezoids(const std::vector<RocPoint>& curve) {
    double area = 0;
    for (std::size_t i = 1; i < curve.size(); ++i)
        area += (curve[i].fpr - curve[i - 1].fpr) * (curve[i].tpr + curve[i - 1].tpr) / 2;
    return area;
}

} // namespace

TEST(EmpiricalCurve, ScoresWithTiesStepThroughEveryDistinctScore) {
    // Four normal and three abnormal scores, tied at 2 and at 3, with higher scores toward
    // abnormal. At score 3 and above, one of four normal and two of three abnormal scores remain,
    // giving the point (0.25, 2/3).
    const auto analysis = analyseScores({1, 2, 2, 3}, {2, 3, 4});
    ASSERT_TRUE(analysis);
    const std::vector<RocPoint> curve = empiricalCurve(*analysis);
    const std::vector<std::pair<double, double>> expected = {
        {0, 0}, {0, 1.0 / 3}, {0.25, 2.0 / 3}, {0.75, 1}, {1, 1}};
    ASSERT_EQ(curve.size(), expected.size());
    for (std::size_t i = 0; i < curve.size(); ++i) {
        EXPECT_DOUBLE_EQ(curve[i].fpr, expected[i].first) << i;
        EXPECT_DOUBLE_EQ(curve[i].tpr, expected[i].second) << i;
    }
}

TEST(EmpiricalCurve, EnclosesTheAreaOfTheAnalysisEitherWay) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> score(0, 12); // few values: many ties
    // Both directions must end the curve at (1, 1) and match the analysis's area to within
    // rounding.
    for (const bool higher : {true, false}) {
        std::vector<double> normal(40), abnormal(25);
        for (double& s : normal)
            s = score(random);
        for (double& s : abnormal)
            s = score(random) + 3;
        const auto analysis = analyseScores(normal, abnormal, higher);
        ASSERT_TRUE(analysis);
        const std::vector<RocPoint> curve = empiricalCurve(*analysis);
        EXPECT_EQ(curve.back().fpr, 1.0);
        EXPECT_EQ(curve.back().tpr, 1.0);
        EXPECT_NEAR(trapezoids(curve), analysis->area, 1e-12) << higher;
    }
}

TEST(ReportOfTable, GoesThroughCalculate) {
    const TableReport ct = reportOfTable({"CT", {33, 6, 6, 11, 2}, {3, 2, 2, 11, 33}});
    ASSERT_TRUE(ct.report);
    EXPECT_FALSE(ct.message);
    EXPECT_EQ(ct.report->table.title, "CT");
    EXPECT_NEAR(ct.report->area, 0.8931711, 1e-7);
    const std::vector<RocPoint> curve = empiricalCurve(*ct.report);
    // Five categories give six curve points.
    ASSERT_EQ(curve.size(), 6u);
    EXPECT_NEAR(trapezoids(curve), ct.report->area, 1e-12);

    // Where Calculate stops, so does the report, with Calculate's words.
    const TableReport one = reportOfTable({"", {1}, {2}});
    EXPECT_FALSE(one.report);
    ASSERT_TRUE(one.message);
    EXPECT_EQ(one.message->text, messages::kInsufficient);
}
