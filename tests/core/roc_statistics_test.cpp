#include "core/stats/calculate.h"
#include "core/stats/roc_statistics.h"
#include "support/worked_examples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using namespace dalvira::core;

namespace {

using Table = std::array<std::array<std::int64_t, 11>, 3>; // [1] normal, [2] abnormal

AnalysisState analyse(const Table& table) {
    CountTexts texts;
    for (int n = 1; n <= 10; ++n) {
        texts.normal[n] = std::to_string(table[1][n]);
        texts.abnormal[n] = std::to_string(table[2][n]);
    }
    AnalysisState state;
    calculate(state, texts);
    return state;
}

// Every (normal, abnormal) pair of cases compared directly: a win when the abnormal case lies
// in the higher category, half a win on a tie.
double mannWhitneyArea(const Table& t) {
    double wins = 0;
    std::int64_t nN = 0, nA = 0;
    for (int i = 1; i <= 10; ++i) {
        nN += t[1][i];
        nA += t[2][i];
        for (int j = 1; j <= 10; ++j) {
            const double pairs = static_cast<double>(t[1][i]) * static_cast<double>(t[2][j]);
            if (j > i) wins += pairs;
            if (j == i) wins += pairs / 2;
        }
    }
    return wins / (static_cast<double>(nN) * static_cast<double>(nA));
}

// Random tables whose highest occupied category leaves room for a shift by one.
std::vector<Table> randomTables(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<Table> tables;
    while (static_cast<int>(tables.size()) < count) {
        Table t{};
        const int lowest = std::uniform_int_distribution<int>(1, 4)(rng);
        const int highest = std::uniform_int_distribution<int>(lowest + 1, 9)(rng);
        const int maxCount = std::uniform_int_distribution<int>(1, 9999)(rng);
        std::uniform_int_distribution<int> countOf(0, maxCount);
        std::int64_t nN = 0, nA = 0;
        for (int n = lowest; n <= highest; ++n) {
            t[1][n] = countOf(rng);
            t[2][n] = countOf(rng);
            nN += t[1][n];
            nA += t[2][n];
        }
        if (nN > 0 && nA > 0 && t[1][highest] + t[2][highest] > 0) tables.push_back(t);
    }
    return tables;
}

TEST(RocCurve, AreaIsTheMannWhitneyCount) {
    for (const Table& t : randomTables(500, 1)) {
        const AnalysisState s = analyse(t);
        EXPECT_NEAR(s.area, mannWhitneyArea(t), 1e-12);
        EXPECT_GE(s.area, 0.0);
        EXPECT_LE(s.area, 1.0);
        EXPECT_GE(s.se, 0.0);
    }
}

TEST(RocCurve, ShiftByOneCategoryChangesNothing) {
    for (const Table& t : randomTables(200, 2)) {
        Table shifted{};
        for (int row = 1; row <= 2; ++row)
            for (int n = 1; n <= 9; ++n)
                shifted[row][n + 1] = t[row][n];
        const AnalysisState a = analyse(t), b = analyse(shifted);
        EXPECT_NEAR(a.area, b.area, 1e-14);
        EXPECT_NEAR(a.se, b.se, 1e-14);
        EXPECT_NEAR(twoTailedP(std::fabs((a.area - .5) / a.se)),
                    twoTailedP(std::fabs((b.area - .5) / b.se)), 1e-12);
    }
}

TEST(RocCurve, SwappingTheRowsMirrorsTheArea) {
    for (const Table& t : randomTables(200, 3)) {
        Table swapped{};
        swapped[1] = t[2];
        swapped[2] = t[1];
        const AnalysisState a = analyse(t), b = analyse(swapped);
        EXPECT_NEAR(b.area, 1 - a.area, 1e-12);
        // Hanley and McNeil's SE pairs Q1 with the abnormal count and Q2 with the normal one;
        // mirrored, each group takes the other's Q, so the SE is the same.
        EXPECT_NEAR(b.se, a.se, 1e-12);
        const double za = std::fabs((a.area - .5) / a.se), zb = std::fabs((b.area - .5) / b.se);
        EXPECT_NEAR(za, zb, 1e-9 * std::fmax(1.0, za));
        EXPECT_NEAR(twoTailedP(za), twoTailedP(zb), 1e-9);
    }
}

TEST(RocCurve, HanleyMcNeilRatingExample) {
    // Hanley and McNeil (1982), Radiology 143:29-36: area 0.893, standard error 0.032, for
    // the ratings of the second worked example.
    Table t{};
    const auto normal = dalvira::test::numbers(dalvira::test::secondExample().normal);
    const auto abnormal = dalvira::test::numbers(dalvira::test::secondExample().abnormal);
    for (std::size_t k = 0; k < normal.size(); ++k) {
        t[1][k + 1] = normal[k];
        t[2][k + 1] = abnormal[k];
    }
    const AnalysisState s = analyse(t);
    EXPECT_NEAR(s.area, 0.893, 0.0005);
    EXPECT_NEAR(s.se, 0.032, 0.0005);
}

double exactP(double x) {
    return std::erfc(x / std::sqrt(2.0));
}

TEST(TwoTailedP, SeriesMatchesTheNormalTail) {
    // Ten significant digits through x = 4 (1.5e-11 at worst); the series cancels digits
    // beyond, and stays inside 1e-4 relative (7.6e-5 at worst) up to 6.8, where p < 1e-11.
    for (double x = 0.001; x <= 4.0; x += 0.001)
        ASSERT_NEAR(twoTailedP(x), exactP(x), 1e-9 * exactP(x)) << x;
    for (double x = 4.0; x <= 6.8; x += 0.001)
        ASSERT_NEAR(twoTailedP(x), exactP(x), 1e-4 * exactP(x)) << x;
}

TEST(TwoTailedP, AsymptoticRangeAndSpecialValues) {
    for (double x = 6.8001; x < 30; x += 0.01)
        ASSERT_NEAR(twoTailedP(x), exactP(x), 1e-5 * exactP(x)) << x;
    EXPECT_EQ(twoTailedP(0.0), 0.9999);
    EXPECT_EQ(twoTailedP(INFINITY), 0.0);
    EXPECT_EQ(twoTailedP(NAN), 0.0); // must return, not spin
    EXPECT_LT(twoTailedP(1e-9), 1.0);
}

// The reports' p: erfc(|z| / sqrt 2) to the last digits of a double, against values worked to
// 40 digits (mpmath) at the exact binary values of these z.
TEST(NormalTwoSidedP, FullPrecisionOverTheWholeRange) {
    const struct {
        double z, p;
    } table[] = {
        {0.5, 0.61707507745197379},
        {1, 0.3173105078629141},
        {1.959963984540054, 0.050000000000000022},
        {3, 0.0026997960632601891},
        {5, 5.7330314375838782e-7},
        {6.4, 1.5537695163419625e-10},
        {6.8, 1.0461915088289188e-11},
        {6.9, 5.2002539312763327e-12},
        {7, 2.55962508777167e-12},
        {10, 1.5239706048321052e-23},
        {20, 5.5072482372124674e-89},
        {30, 9.8134278542963741e-198},
        {37.5, 9.2107060191639097e-308},
    };
    for (const auto& t : table) {
        EXPECT_NEAR(normalTwoSidedP(t.z), t.p, 4e-16 * t.p) << t.z;
        EXPECT_EQ(normalTwoSidedP(-t.z), normalTwoSidedP(t.z)) << t.z;
    }
    EXPECT_EQ(normalTwoSidedP(0.0), 1.0);
    EXPECT_EQ(normalTwoSidedP(-0.0), 1.0);
    EXPECT_LT(normalTwoSidedP(1e-9), 1.0);
    EXPECT_EQ(normalTwoSidedP(INFINITY), 0.0);
    EXPECT_TRUE(std::isnan(normalTwoSidedP(NAN)));
}

TEST(TwoTailedP, BothRangesShowTheFloorAroundTheSeam) {
    for (const double x : {6.8, std::nextafter(6.8, 7.0)})
        EXPECT_LT(twoTailedP(x), 0.0001) << x;
}

} // namespace
