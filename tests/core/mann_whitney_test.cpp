// The test of area .5 in every part of a report: the exact Mann-Whitney p against counts of
// every arrangement worked out here by other routes, and a sweep of small tables showing that no
// p a report prints claims more than the exact test allows.
#include "core/report/report_format.h"
#include "core/report/score_report_format.h"
#include "core/stats/analysis_report.h"
#include "core/stats/calculate.h"
#include "core/stats/score_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <regex>
#include <string>

using namespace dalvira::core;

namespace {

using Counts = std::vector<std::int64_t>;

// The exact two-sided p by the shift algorithm (Streitberg and Roehmel): the distribution of the
// abnormal group's sum of doubled mid-ranks, built one case at a time over every choice of which
// cases are abnormal. Two-sided by distance from the mean, as U is.
double shiftAlgorithmP(const Counts& normal, const Counts& abnormal) {
    std::vector<long> ranks; // doubled mid-rank of each case
    long n = 0, nA = 0, observed = 0;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        const long t = normal[k] + abnormal[k];
        const long twiceMid = 2 * n + t + 1; // ranks n + 1 .. n + t, doubled mean
        ranks.insert(ranks.end(), static_cast<std::size_t>(t), twiceMid);
        observed += abnormal[k] * twiceMid;
        n += t;
        nA += abnormal[k];
    }
    const long top = 2 * n * nA;
    std::vector<std::vector<double>> ways(static_cast<std::size_t>(nA + 1),
                                          std::vector<double>(static_cast<std::size_t>(top + 1)));
    ways[0][0] = 1;
    for (const long r : ranks)
        for (long j = nA; j >= 1; --j)
            for (long w = top; w >= r; --w)
                ways[static_cast<std::size_t>(j)][static_cast<std::size_t>(w)] +=
                    ways[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(w - r)];
    const long mean = nA * (n + 1); // of the doubled sum
    double extreme = 0, all = 0;
    for (long w = 0; w <= top; ++w) {
        const double count = ways[static_cast<std::size_t>(nA)][static_cast<std::size_t>(w)];
        all += count;
        if (std::labs(w - mean) >= std::labs(observed - mean)) extreme += count;
    }
    return extreme / all;
}

// The scores of a table's cases, the category number as the score.
std::pair<std::vector<double>, std::vector<double>> casesOf(const Counts& normal,
                                                            const Counts& abnormal) {
    std::pair<std::vector<double>, std::vector<double>> scores;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        scores.first.insert(scores.first.end(), static_cast<std::size_t>(normal[k]), k + 1.0);
        scores.second.insert(scores.second.end(), static_cast<std::size_t>(abnormal[k]), k + 1.0);
    }
    return scores;
}

ScoreAnalysis analysedCases(const Counts& normal, const Counts& abnormal, bool higher = true) {
    auto [n, a] = casesOf(normal, abnormal);
    if (!higher) {
        for (auto* group : {&n, &a})
            for (double& s : *group)
                s = -s;
    }
    return *analyseScores(n, a, higher);
}

Counts randomCounts(std::mt19937& random, std::size_t categories, int most) {
    std::uniform_int_distribution<int> count(0, most);
    Counts counts(categories);
    for (auto& c : counts)
        c = count(random);
    return counts;
}

TEST(MannWhitney, ExactPEqualsTheShiftAlgorithmWithTiesInEveryPart) {
    // Tables and raw scores alike, with many ties and with none, past 40 cases where the
    // enumeration is still quick.
    std::mt19937 random(33);
    std::uniform_int_distribution<int> categories(2, 9), most(1, 9);
    int exactBeyond40 = 0, checked = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const auto k = static_cast<std::size_t>(categories(random));
        const int m = most(random);
        const Counts normal = randomCounts(random, k, m), abnormal = randomCounts(random, k, m);
        const auto test = mannWhitneyTest(normal, abnormal);
        if (!test) continue;
        SCOPED_TRACE(::testing::PrintToString(normal) + " " + ::testing::PrintToString(abnormal));
        if (!test->exact) continue;
        ++checked;
        std::int64_t cases = 0;
        for (std::size_t i = 0; i < k; ++i)
            cases += normal[i] + abnormal[i];
        exactBeyond40 += cases > 40;
        const double reference = shiftAlgorithmP(normal, abnormal);
        EXPECT_NEAR(test->p, reference, 1e-13 * reference);
        // The same cases as raw scores, either direction.
        for (bool higher : {true, false}) {
            const ScoreAnalysis a = analysedCases(normal, abnormal, higher);
            ASSERT_TRUE(a.mannWhitney);
            EXPECT_TRUE(a.mannWhitney->exact);
            EXPECT_EQ(a.mannWhitney->p, test->p);
            EXPECT_EQ(a.mannWhitney->z, test->z);
        }
    }
    EXPECT_GT(checked, 200);
    EXPECT_GT(exactBeyond40, 50);
}

TEST(MannWhitney, RawScoresWithoutTiesAndTheTwoSidedRule) {
    // No ties, 4 against 4: U = 11 of 16 pairs. As far from 8 or farther are U of 0 to 5 and
    // 11 to 16, in 17 + 17 of the 70 ways to choose the abnormal cases.
    const auto a = analyseScores({0.1, 0.4, 0.35, 0.8}, {0.9, 0.6, 0.7, 0.2});
    ASSERT_TRUE(a && a->mannWhitney);
    EXPECT_DOUBLE_EQ(a->mannWhitney->p, 34.0 / 70);
    // Asymmetric ties: distance from the middle counts, not the doubled smaller tail (.6).
    const auto tied = analyseScores({1, 2, 3}, {3, 3});
    ASSERT_TRUE(tied && tied->mannWhitney);
    EXPECT_DOUBLE_EQ(tied->mannWhitney->p, 0.4);
    EXPECT_DOUBLE_EQ(shiftAlgorithmP({1, 1, 1}, {0, 0, 2}), 0.4);
    // All tied: no test.
    EXPECT_FALSE(analyseScores({2, 2}, {2, 2, 2})->mannWhitney);
}

// Every p in a report's machine form under a key "p" or ending "_p" (the chi-square test of the
// binormal fit, "p_fit", tests the fit, not the area).
std::vector<double> printedPs(const std::string& json) {
    static const std::regex key("\"(p|[a-z_]*_p)\": ([-0-9.eE+]+)");
    std::vector<double> ps;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), key);
         it != std::sregex_iterator(); ++it)
        ps.push_back(std::stod((*it)[2].str()));
    return ps;
}

AnalysisReport tableReport(const Counts& normal, const Counts& abnormal, bool& stopped) {
    CountTexts fields;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        fields.normal[k + 1] = std::to_string(normal[k]);
        fields.abnormal[k + 1] = std::to_string(abnormal[k]);
    }
    AnalysisState state;
    stopped = calculate(state, fields).stopped;
    return stopped ? AnalysisReport{} : buildReport(state, "sweep");
}

// Small tables, seeded: wherever the exact p is above .1, no p the table report or the raw
// scores' report prints is below .05.
TEST(MannWhitney, NoPrintedPClaimsMoreThanTheExactTestOnSmallTables) {
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> categories(2, 5), most(1, 6);
    int compared = 0, large = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const auto k = static_cast<std::size_t>(categories(random));
        const int m = most(random);
        const Counts normal = randomCounts(random, k, m), abnormal = randomCounts(random, k, m);
        bool stopped = false;
        const AnalysisReport table = tableReport(normal, abnormal, stopped);
        if (stopped || !table.mannWhitney) continue;
        const double exact = shiftAlgorithmP(normal, abnormal);
        if (!(exact > 0.1)) continue;
        SCOPED_TRACE(::testing::PrintToString(normal) + " " + ::testing::PrintToString(abnormal) +
                     " exact p " + std::to_string(exact));
        std::vector<double> ps = printedPs(reportJson(table));
        const std::vector<double> scores =
            printedPs(scoreReportJson(analysedCases(normal, abnormal)));
        ps.insert(ps.end(), scores.begin(), scores.end());
        EXPECT_GE(ps.size(), 2u);
        for (double p : ps)
            EXPECT_GE(p, 0.05);
        ++compared;
        // Areas far from .5 that small samples cannot confirm: where a Wald p would mislead.
        large += std::fabs(table.area - 0.5) > 0.25;
    }
    EXPECT_GT(compared, 1000);
    EXPECT_GT(large, 100);
}

} // namespace
