/*
 * Checks the partial area under the empirical ROC curve, and the readings of one rate at a given
 * level of the other, against references worked out here. Curve rebuilds the curve's points from a
 * table's counts. Its highest() takes, at one level of a rate, the best value of the other rate
 * over every segment that reaches that level. integral() sums that value by the midpoint rule. The
 * tests compare partialArea with that integral, check that the whole range gives the full area
 * exactly, and check the McClish standardisation at chance and at a perfect test. They also cover
 * refusals and hand-worked readings.
 */
#include "core/stats/partial_area.h"
#include "core/stats/score_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace dalvira::core;

namespace {

using Counts = std::vector<std::int64_t>;

// The empirical curve by brute force: its points as (specificity, sensitivity), in threshold
// order, and the highest value of one rate over every segment that reaches a level of the other.
struct Curve {
    // Parallel vectors: point i is (specificities[i], sensitivities[i]), ordered by threshold.
    std::vector<double> specificities, sensitivities;
    // Builds one point more than there are categories. Before category k the specificity is the
    // share of normal cases below it and the sensitivity the share of abnormal cases at or above
    // it, so the first point is (0, 1) and the last (1, 0). Example {2, 3} against {4, 1}: (0, 1),
    // (.4, .2), (1, 0).
    Curve(const Counts& normal, const Counts& abnormal) {
        double nN = 0, nA = 0;
        for (std::size_t k = 0; k < normal.size(); ++k) {
            nN += static_cast<double>(normal[k]);
            nA += static_cast<double>(abnormal[k]);
        }
        double below = 0, abnormalBelow = 0;
        for (std::size_t k = 0; k <= normal.size(); ++k) {
            specificities.push_back(below / nN);
            sensitivities.push_back(1 - abnormalBelow / nA);
            if (k < normal.size()) {
                below += static_cast<double>(normal[k]);
                abnormalBelow += static_cast<double>(abnormal[k]);
            }
        }
    }
    // The highest y on the curve where x = level, x and y being the rates given.
    static double highest(const std::vector<double>& x, const std::vector<double>& y,
                          double level) {
        // -1 would mean no segment reaches the level. Each rate runs from one end of [0, 1] to the
        // other, so every level inside that range is reached.
        double best = -1;
        for (std::size_t i = 0; i + 1 < x.size(); ++i) {
            const double lo = std::min(x[i], x[i + 1]), hi = std::max(x[i], x[i + 1]);
            if (level < lo || level > hi) continue;
            // A segment lying along the level takes its better endpoint. This is the "best rate on
            // a vertical run" rule that the readings below also test.
            if (lo == hi) {
                best = std::max({best, y[i], y[i + 1]});
            } else {
                // Linear interpolation along the segment. Example: the segment (.4, .2) to (1, 0)
                // at level .7 gives t = .5 and y = .1.
                const double t = (level - x[i]) / (x[i + 1] - x[i]);
                best = std::max(best, y[i] + t * (y[i + 1] - y[i]));
            }
        }
        return best;
    }
    // The integral of the focus's other rate from `low` to 1 by the midpoint rule.
    double integral(PartialAreaRange range) const {
        const bool bySpecificity = range.focus == PartialAreaFocus::Specificity;
        // The integrand is piecewise linear with jumps at vertical runs. Only the cells that
        // straddle a kink or a jump are off, each by at most its height times a width of 1/400000,
        // well inside the 2e-5 the test allows.
        constexpr int kSteps = 400000;
        const double width = (1 - range.low) / kSteps;
        double sum = 0;
        for (int i = 0; i < kSteps; ++i) {
            // The midpoint of cell i of the range from `low` to 1.
            const double level = range.low + (i + 0.5) * width;
            sum += bySpecificity ? highest(specificities, sensitivities, level)
                                 : highest(sensitivities, specificities, level);
        }
        return sum * width;
    }
};

// Normal and abnormal counts per category, in threshold order, of equal length.
struct Table {
    Counts normal, abnormal;
};

// Small tables with ties, runs of thresholds holding one group only, and empty thresholds.
const std::vector<Table> kTables = {
    {{3, 1, 2, 0, 1}, {0, 2, 1, 3, 2}}, {{1, 1, 1, 1}, {1, 1, 1, 1}},
    {{5, 0, 2, 0, 3}, {0, 4, 0, 2, 1}}, {{2, 3}, {4, 1}},
    {{7, 0, 93}, {20, 30, 50}},
};

// Every table, both focuses and seven lower bounds. The area must match the numerical integral
// within 2e-5. The standardised value must equal what mcClishStandardised gives for that same area
// and range, so both go through one formula.
TEST(PartialArea, MatchesANumericalIntegralOfTheCurve) {
    for (const Table& t : kTables)
        for (const PartialAreaFocus focus :
             {PartialAreaFocus::Specificity, PartialAreaFocus::Sensitivity})
            for (const double low : {0.0, 0.1, 0.33, 0.5, 0.8, 0.93, 0.99}) {
                const PartialAreaRange range{focus, low};
                const std::optional<PartialArea> p = partialArea(t.normal, t.abnormal, range);
                ASSERT_TRUE(p);
                EXPECT_NEAR(p->area, Curve(t.normal, t.abnormal).integral(range), 2e-5)
                    << rangeText(range) << ", table " << (&t - kTables.data());
                EXPECT_NEAR(p->standardised, mcClishStandardised(p->area, range), 1e-15);
            }
}

// Quarter-rounded normal scores give many tied scores. Over the range from 0 to 1 the partial area
// must be the very same double as the full area, and standardising over the whole range must leave
// it unchanged.
TEST(PartialArea, OverTheWholeRangeIsTheAreaExactly) {
    std::mt19937_64 random(7);
    std::normal_distribution<double> z;
    std::vector<double> normal(137), abnormal(89);
    for (double& x : normal)
        x = std::round(4 * z(random)) / 4;
    for (double& x : abnormal)
        x = std::round(4 * (z(random) + 0.8)) / 4;
    const ScoreAnalysis a = *analyseScores(normal, abnormal);
    for (const PartialAreaFocus focus :
         {PartialAreaFocus::Specificity, PartialAreaFocus::Sensitivity}) {
        const std::optional<PartialArea> p = partialArea(a.normal, a.abnormal, {focus, 0.0});
        ASSERT_TRUE(p);
        EXPECT_EQ(p->area, a.area);
        EXPECT_DOUBLE_EQ(p->standardised, a.area);
    }
}

TEST(PartialArea, McClishGivesHalfOnTheDiagonalAndOneForAPerfectTest) {
    // With one normal and one abnormal case in each of six categories, the points are (k/6, 1 -
    // k/6), all on the chance diagonal. The area from low to 1 is the integral of 1 - x, which is
    // (1 - low)² / 2.
    const Counts diagonal(6, 1);
    for (const PartialAreaFocus focus :
         {PartialAreaFocus::Specificity, PartialAreaFocus::Sensitivity})
        for (const double low : {0.0, 0.5, 0.9}) {
            const PartialAreaRange range{focus, low};
            const std::optional<PartialArea> chance = partialArea(diagonal, diagonal, range);
            // All normal cases in category 1 and all abnormal in 2 give the points (0, 1), (1, 1),
            // (1, 0). Both rates stay at 1 across the range, so the area is 1 - low.
            const std::optional<PartialArea> perfect = partialArea({3, 0}, {0, 4}, range);
            ASSERT_TRUE(chance && perfect);
            EXPECT_NEAR(chance->area, (1 - low) * (1 - low) / 2, 1e-15);
            EXPECT_NEAR(chance->standardised, 0.5, 1e-12) << rangeText(range);
            EXPECT_NEAR(perfect->area, 1 - low, 1e-15);
            EXPECT_NEAR(perfect->standardised, 1.0, 1e-12) << rangeText(range);
        }
}

// No result when the range starts at 1 (nothing to integrate) or below 0, when a group has no
// cases, or when the two count lists differ in length.
TEST(PartialArea, NoneOutsideItsRange) {
    const Counts n{2, 1}, a{1, 2};
    EXPECT_FALSE(partialArea(n, a, {PartialAreaFocus::Specificity, 1.0}));
    EXPECT_FALSE(partialArea(n, a, {PartialAreaFocus::Sensitivity, -0.1}));
    EXPECT_FALSE(partialArea({0, 0}, a, {}));
    EXPECT_FALSE(partialArea(n, {1}, {}));
    // The wording that the failure messages above print.
    EXPECT_EQ(rangeText({PartialAreaFocus::Sensitivity, 0.85}), "sensitivity from 0.85 to 1");
}

// Readings by hand, the points given as (specificity, sensitivity) in threshold order.
// {7, 0, 93} against {20, 30, 50}: (0, 1), (.07, .8), (.07, .5), (1, 0); .07 * 100 comes out
// above 7 in doubles, which must not move the reading off the vertical run at 7 cases.
// {50, 30, 20} against {93, 0, 7}: (0, 1), (.5, .07), (.8, .07), (1, 0), its mirror.
// {5, 5, 0} against {2, 3, 5}: (0, 1), (.5, .8), (1, .5), (1, 0).
struct Reading {
    Table table;
    double level;
    double sensitivityThere; // the sensitivity where the specificity is `level`
    double specificityThere; // the specificity where the sensitivity is `level`
};
const Table kVertical{{7, 0, 93}, {20, 30, 50}};
const Table kHorizontal{{50, 30, 20}, {93, 0, 7}};
const Table kEnds{{5, 5, 0}, {2, 3, 5}};
// Worked example, the first reading. Specificity .07 meets the vertical run from (.07, .8) to
// (.07, .5) and reads its top, .8. Sensitivity .07 falls on the segment (.07, .5) to (1, 0) at t =
// .43 / .5, which gives specificity .07 + .86 × .93.
const std::vector<Reading> kReadings = {
    {kVertical, 0.07, 0.8, 0.07 + 0.43 / 0.5 * 0.93},
    {kVertical, 0.0, 1.0, 1.0},
    {kVertical, 1.0, 0.0, 0.0},
    {kVertical, 0.5, 0.5 * 0.5 / 0.93, 0.07},
    {kHorizontal, 0.07, 1 - 0.93 * 0.14, 0.8},
    {kEnds, 0.75, 0.65, 0.5 + 0.5 * 0.05 / 0.3},
    {kEnds, 1.0, 0.5, 0.0},
    {kEnds, 0.5, 0.8, 1.0},
    {kEnds, 0.8, 0.62, 0.5},
};

// Each reading is checked both ways within 1e-12.
TEST(CurveReading, TakesTheBestRateWhereTheCurveRunsAlongTheLevel) {
    for (const Reading& r : kReadings) {
        const std::optional<double> se =
            sensitivityAtSpecificity(r.table.normal, r.table.abnormal, r.level);
        const std::optional<double> sp =
            specificityAtSensitivity(r.table.normal, r.table.abnormal, r.level);
        ASSERT_TRUE(se && sp);
        EXPECT_NEAR(*se, r.sensitivityThere, 1e-12) << "level " << r.level;
        EXPECT_NEAR(*sp, r.specificityThere, 1e-12) << "level " << r.level;
    }
    // No reading at a level beyond 1, nor when the abnormal group is empty.
    EXPECT_FALSE(sensitivityAtSpecificity({1, 1}, {1, 1}, 1.01));
    EXPECT_FALSE(specificityAtSensitivity({1, 1}, {0, 0}, 0.5));
}

} // namespace
