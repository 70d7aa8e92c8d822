#include "core/stats/calculate.h"
#include "core/stats/roc_comparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

using namespace dalvira::core;

namespace {

using Scores = std::vector<double>;

// Two tests read on the same cases, split by status with the cases' order kept.
struct PairedCases {
    Scores normalA, abnormalA, normalB, abnormalB;
};

// The example file: a header naming disease, test_a and test_b among its columns.
PairedCases readPairedExample() {
    std::ifstream file(DALVIRA_PAIRED_SCORES_FILE);
    if (!file) throw std::runtime_error("cannot read " DALVIRA_PAIRED_SCORES_FILE);
    const auto split = [](const std::string& line) {
        std::vector<std::string> cells;
        std::istringstream in(line);
        for (std::string cell; std::getline(in, cell, ',');)
            cells.push_back(cell);
        return cells;
    };
    std::string line;
    std::getline(file, line);
    const std::vector<std::string> header = split(line);
    const auto column = [&](const char* name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) -
                                        header.begin());
    };
    const std::size_t disease = column("disease"), a = column("test_a"), b = column("test_b");
    PairedCases cases;
    while (std::getline(file, line)) {
        if (line.empty()) continue;
        const std::vector<std::string> cells = split(line);
        const bool diseased = cells.at(disease) == "1";
        (diseased ? cases.abnormalA : cases.normalA).push_back(std::stod(cells.at(a)));
        (diseased ? cases.abnormalB : cases.normalB).push_back(std::stod(cells.at(b)));
    }
    return cases;
}

AreaComparison paired(const PairedCases& c, bool secondHigherIsAbnormal = true) {
    const std::optional<AreaComparison> comparison = comparePaired(
        {c.normalA, c.abnormalA, true}, {c.normalB, c.abnormalB, secondHigherIsAbnormal});
    EXPECT_TRUE(comparison);
    return comparison.value_or(AreaComparison{});
}

// Reference values from an independent implementation of the test for correlated curves.
TEST(RocComparison, PairedExampleMatchesTheReference) {
    const PairedCases cases = readPairedExample();
    ASSERT_EQ(cases.normalA.size() + cases.abnormalA.size(), 120u);
    const AreaComparison c = paired(cases);
    EXPECT_TRUE(c.paired);
    EXPECT_NEAR(c.tests[0].area, 0.8130210, 5e-8);
    EXPECT_NEAR(c.tests[1].area, 0.7299511, 5e-8);
    ASSERT_TRUE(c.tests[0].seDeLong && c.tests[1].seDeLong && c.covariance);
    EXPECT_NEAR(*c.tests[0].seDeLong, 0.03935085, 5e-9);
    EXPECT_NEAR(*c.tests[1].seDeLong, 0.04791938, 5e-9);
    EXPECT_NEAR(*c.covariance, 0.0005941784, 5e-11);
    ASSERT_TRUE(c.z && c.p && c.ciDifference && c.correlation);
    EXPECT_NEAR(*c.z, 1.611746, 5e-7);
    EXPECT_NEAR(*c.p, 0.1070171, 5e-8);
    EXPECT_NEAR(c.ciDifference->low, -0.01794723, 5e-9);
    EXPECT_NEAR(c.ciDifference->high, 0.18408693, 5e-9);
    EXPECT_NEAR(*c.correlation, *c.covariance / (*c.tests[0].seDeLong * *c.tests[1].seDeLong),
                1e-12);

    // Each area and SE as the test's own analysis gives them.
    const ScoreAnalysis a = *analyseScores(cases.normalA, cases.abnormalA);
    EXPECT_NEAR(a.area, c.tests[0].area, 1e-14);
    EXPECT_NEAR(*a.seDeLong, *c.tests[0].seDeLong, 1e-14);
    ASSERT_TRUE(c.ci[0]);
    EXPECT_NEAR(c.ci[0]->low, a.ciDeLong->low, 1e-14);

    // The same columns as if from different cases.
    const AreaComparison u = compareIndependent(
        areaEstimate(a), areaEstimate(*analyseScores(cases.normalB, cases.abnormalB)));
    EXPECT_FALSE(u.paired);
    EXPECT_FALSE(u.covariance);
    EXPECT_FALSE(u.correlation);
    ASSERT_TRUE(u.z && u.p);
    EXPECT_NEAR(*u.z, 1.339704, 5e-7);
    EXPECT_NEAR(*u.p, 0.1816675, 5e-8);
    // Student's t on Welch-Satterthwaite's degrees of freedom for two samples of 120 cases.
    const double v1 = std::pow(*a.seDeLong, 2), v2 = std::pow(*u.tests[1].seDeLong, 2);
    ASSERT_TRUE(u.degreesOfFreedom);
    EXPECT_NEAR(*u.degreesOfFreedom, 119 * (v1 + v2) * (v1 + v2) / (v1 * v1 + v2 * v2), 1e-9);
}

AnalysisReport reportFor(const std::vector<int>& normal, const std::vector<int>& abnormal) {
    CountTexts fields;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        fields.normal[k + 1] = std::to_string(normal[k]);
        fields.abnormal[k + 1] = std::to_string(abnormal[k]);
    }
    AnalysisState state;
    EXPECT_FALSE(calculate(state, fields).stopped);
    return buildReport(state, "");
}

TEST(RocComparison, TwoPublishedTablesAsIndependentSamples) {
    const AreaComparison c =
        compareIndependent(areaEstimate(reportFor({33, 6, 6, 11, 2}, {3, 2, 2, 11, 33})),
                           areaEstimate(reportFor({30, 19, 8, 2, 1}, {5, 6, 5, 12, 22})));
    EXPECT_NEAR(c.tests[0].area, 0.8931711, 5e-8);
    EXPECT_NEAR(*c.tests[0].seDeLong, 0.0307244, 5e-8);
    EXPECT_NEAR(c.tests[1].area, 0.8606667, 5e-8);
    EXPECT_NEAR(*c.tests[1].seDeLong, 0.0367017, 5e-8);
    EXPECT_NEAR(c.difference, 0.0325044, 5e-8);
    ASSERT_TRUE(c.seDifference && c.z && c.p);
    EXPECT_NEAR(*c.seDifference, 0.0478645, 5e-8);
    EXPECT_NEAR(*c.z, 0.679093, 5e-7);
    // Student's t on Welch-Satterthwaite's df, as for two sets of scores: 109 and 110 cases.
    ASSERT_TRUE(c.degreesOfFreedom);
    const double v1 = 0.0307244083793 * 0.0307244083793, v2 = 0.0367017 * 0.0367017;
    EXPECT_NEAR(*c.degreesOfFreedom, (v1 + v2) * (v1 + v2) / (v1 * v1 / 108 + v2 * v2 / 109), 0.01);
    EXPECT_GT(*c.p, 0.497079) << "t's tails are heavier than the normal curve's";
}

// The covariance of the two areas by its definition: every pair of cases compared under both
// tests, the placement values' covariances over each group.
double directCovariance(const PairedCases& c, bool secondHigher) {
    const auto psi = [](double abnormal, double normal, bool higher) {
        return abnormal == normal ? 0.5 : ((abnormal > normal) == higher ? 1.0 : 0.0);
    };
    const std::size_t m = c.normalA.size(), n = c.abnormalA.size();
    Scores v10a(n), v10b(n), v01a(m), v01b(m);
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i < m; ++i) {
            v10a[j] += psi(c.abnormalA[j], c.normalA[i], true) / double(m);
            v10b[j] += psi(c.abnormalB[j], c.normalB[i], secondHigher) / double(m);
            v01a[i] += psi(c.abnormalA[j], c.normalA[i], true) / double(n);
            v01b[i] += psi(c.abnormalB[j], c.normalB[i], secondHigher) / double(n);
        }
    const auto mean = [](const Scores& v) {
        double s = 0;
        for (double x : v)
            s += x;
        return s / double(v.size());
    };
    const auto cov = [&](const Scores& x, const Scores& y) {
        double s = 0;
        for (std::size_t i = 0; i < x.size(); ++i)
            s += (x[i] - mean(x)) * (y[i] - mean(y));
        return s / double(x.size() - 1);
    };
    return cov(v10a, v10b) / double(n) + cov(v01a, v01b) / double(m);
}

TEST(RocComparison, CovarianceEqualsThePairwiseDefinition) {
    std::mt19937 random(24);
    std::uniform_int_distribution<int> rating(0, 6), noise(-2, 2);
    PairedCases c;
    for (int i = 0; i < 90; ++i) {
        const bool diseased = i % 3 == 0;
        const int a = rating(random) + (diseased ? 2 : 0);
        // The second test reads the same cases with noise; ties are many in both.
        (diseased ? c.abnormalA : c.normalA).push_back(a);
        (diseased ? c.abnormalB : c.normalB).push_back(a + noise(random));
    }
    for (bool secondHigher : {true, false}) {
        SCOPED_TRACE(secondHigher ? "same direction" : "second reversed");
        const AreaComparison comparison = paired(c, secondHigher);
        ASSERT_TRUE(comparison.covariance);
        EXPECT_NEAR(*comparison.covariance, directCovariance(c, secondHigher), 1e-15);
        EXPECT_EQ(*comparison.correlation > 0, secondHigher);
    }
}

// A test against itself: no difference, and no test of it, since its SE is 0.
TEST(RocComparison, AColumnWithItselfHasNoTest) {
    const PairedCases example = readPairedExample();
    const PairedCases same{example.normalA, example.abnormalA, example.normalA, example.abnormalA};
    const AreaComparison c = paired(same);
    EXPECT_EQ(c.difference, 0.0);
    ASSERT_TRUE(c.correlation && c.seDifference);
    EXPECT_EQ(*c.correlation, 1.0);
    EXPECT_EQ(*c.seDifference, 0.0);
    EXPECT_FALSE(c.z);
    EXPECT_FALSE(c.p);
    EXPECT_FALSE(c.ciDifference);
    EXPECT_FALSE(c.degreesOfFreedom);
}

// The p of a difference far out on the normal curve to the last digits (z = .1 / .01 root 2 as
// doubles give it, p from 40-digit arithmetic), and 1 where the areas are equal.
TEST(RocComparison, PIsAccurateFarOutAndOneAtNoDifference) {
    const AreaComparison far =
        compareIndependent({0.9, 0.01, std::nullopt}, {0.8, 0.01, std::nullopt});
    ASSERT_TRUE(far.z && far.p);
    EXPECT_EQ(*far.z, 7.071067811865474);
    EXPECT_NEAR(*far.p, 1.5374597944280516e-12, 1e-15 * 1.5374597944280516e-12);
    const AreaComparison none =
        compareIndependent({0.8, 0.03, std::nullopt}, {0.8, 0.04, std::nullopt});
    EXPECT_EQ(none.p, 1.0);
}

// The single reports' warnings where they bear on a comparison, and the difference's own.
TEST(RocComparison, WarningsOfTheComparison) {
    const auto mentions = [](const AreaComparison& c, const std::string& words) {
        return std::any_of(c.warnings.begin(), c.warnings.end(), [&](const std::string& w) {
            return w.find(words) != std::string::npos;
        });
    };
    // 4 normal and 3 abnormal cases read twice, the second test reversed.
    const Scores normal{1, 2, 3, 4}, abnormal{3.5, 5, 6}, reversed{-3.5, -5, -6};
    const AreaComparison c = *comparePaired({normal, abnormal, true}, {normal, reversed, true});
    EXPECT_TRUE(mentions(c, "Only 4 normal and 3 abnormal cases (5 or fewer in a group)"));
    EXPECT_TRUE(mentions(c, "The area of the second test is below .5"));
    EXPECT_TRUE(mentions(c, "for the area of the first test runs past 0 or 1"));
    EXPECT_TRUE(mentions(c, "The 95% interval of the difference runs past -1 or 1"));
    ASSERT_TRUE(c.ciDifference);
    EXPECT_EQ(c.ciDifference->high, 1.0);
    // Unpaired, each sample named; large samples with areas inside say nothing.
    AreaEstimate small{0.7, 0.1, 9, 4, 5}, big{0.6, 0.02, 400, 200, 200};
    const AreaComparison u = compareIndependent(small, big);
    EXPECT_TRUE(mentions(u, "Only 4 normal and 5 abnormal cases in the first sample"));
    EXPECT_FALSE(mentions(u, "second sample"));
    EXPECT_TRUE(compareIndependent(big, big).warnings.empty());
}

TEST(RocComparison, SingleCaseInAGroupAndMismatchedColumns) {
    const Scores normal{1, 2, 3}, abnormal{4}, other{2, 3, 1};
    const std::optional<AreaComparison> c =
        comparePaired({normal, abnormal, true}, {other, abnormal, true});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->difference, 0.0);
    EXPECT_FALSE(c->tests[0].seDeLong);
    EXPECT_FALSE(c->seDifference);
    EXPECT_FALSE(c->z);
    const AreaComparison u = compareIndependent({0.8, std::nullopt, 40}, {0.7, 0.05, 40});
    EXPECT_NEAR(u.difference, 0.1, 1e-15);
    EXPECT_FALSE(u.seDifference);

    const Scores shorter{1, 2};
    EXPECT_THROW(comparePaired({normal, abnormal, true}, {shorter, abnormal, true}),
                 std::invalid_argument);
    EXPECT_FALSE(comparePaired({{}, abnormal, true}, {{}, abnormal, true}));
}

} // namespace
