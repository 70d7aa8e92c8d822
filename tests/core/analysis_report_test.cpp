/*
 * Tests the analysis report built from typed category counts: each table goes through calculate
 * and buildReport, and the results are checked. The checks cover the area, its standard errors and
 * intervals, the binormal fit, the cut-score table, the Mann-Whitney test, the warnings, and the
 * text, delimited and JSON renderings. Expected values come from published examples, tabulated
 * bounds, and brute-force references written here. The references are a case-by-case DeLong
 * standard error and an exact rank-test p found by enumerating every labelling. reportFor is the
 * shared path, so every report test runs the same steps the program uses.
 */
#include "core/report/report_format.h"
#include "core/stats/analysis_report.h"
#include "core/stats/calculate.h"
#include "support/worked_examples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace dalvira::core;

namespace {

using Counts = std::vector<std::int64_t>;

// The report as the program builds it: Calculate on the typed counts, then the report.
AnalysisReport reportFor(const Counts& normal, const Counts& abnormal) {
    // Count fields are keyed from 1, so vector entry k goes to key k + 1, and the counts go in as
    // text, the form the fields hold.
    CountTexts fields;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        fields.normal[k + 1] = std::to_string(normal[k]);
        fields.abnormal[k + 1] = std::to_string(abnormal[k]);
    }
    AnalysisState state;
    const CalcOutcome outcome = calculate(state, fields);
    // EXPECT rather than ASSERT, so a stopped calculation marks the test failed but still returns
    // a report.
    EXPECT_FALSE(outcome.stopped);
    return buildReport(state, "test");
}

// The second worked example: the CT ratings of the published papers.
const Counts kCtNormal = dalvira::test::numbers(dalvira::test::secondExample().normal);
const Counts kCtAbnormal = dalvira::test::numbers(dalvira::test::secondExample().abnormal);

TEST(AnalysisReport, ReproducesPublishedCtValues) {
    const AnalysisReport r = reportFor(kCtNormal, kCtAbnormal);
    ASSERT_TRUE(r.seDeLong && r.ciDeLong);
    // A tolerance of 5e-7 allows half a unit in the sixth decimal place, the precision of the
    // published SE.
    EXPECT_NEAR(*r.seDeLong, 0.030724, 5e-7);
    // The bounds are published to six places, so each may be off by half a unit there.
    EXPECT_NEAR(r.ciDeLong->low, 0.832953, 1e-6);
    EXPECT_NEAR(r.ciDeLong->high, 0.953389, 1e-6);

    // The streamed error shows why the fit was refused if it was.
    ASSERT_TRUE(r.binormal.fit) << r.binormal.error;
    const BinormalFit& fit = *r.binormal.fit;
    EXPECT_NEAR(fit.a, 1.656782, 5e-6);
    EXPECT_NEAR(fit.b, 0.713002, 5e-6);
    EXPECT_NEAR(fit.az, 0.911331, 5e-7);
    EXPECT_NEAR(fit.seAz, 0.029506, 5e-7);
    EXPECT_NEAR(fit.chiSquare, 0.2093, 5e-5);
    EXPECT_EQ(fit.degreesOfFreedom, 2);
    ASSERT_TRUE(fit.pFit);
    EXPECT_NEAR(*fit.pFit, 0.9006, 5e-5);
    ASSERT_TRUE(r.ciAz);
    // 1.959964 is the two-sided 95% normal quantile, so the lower bound must be a plain Wald
    // interval about Az.
    EXPECT_NEAR(r.ciAz->low, fit.az - 1.959964 * fit.seAz, 1e-6);
}

TEST(AnalysisReport, ReproducesPublishedSecondExample) {
    const AnalysisReport r = reportFor({30, 19, 8, 2, 1}, {5, 6, 5, 12, 22});
    // The area here is the trapezoidal or Mann-Whitney value, checked to seven places.
    EXPECT_NEAR(r.area, 0.8606667, 5e-8);
    ASSERT_TRUE(r.binormal.fit) << r.binormal.error;
    EXPECT_NEAR(r.binormal.fit->a, 1.3205, 5e-5);
    EXPECT_NEAR(r.binormal.fit->b, 0.6075, 5e-5);
    EXPECT_NEAR(r.binormal.fit->az, 0.8705, 5e-5);
    EXPECT_NEAR(r.binormal.fit->seAz, 0.0379, 5e-5);
}

// DeLong's SE straight from the definition: every case's placement among the other group.
double deLongFromCases(const Counts& normal, const Counts& abnormal) {
    // Expands counts into one entry per case holding its category index; for example, counts {2,
    // 1} give {0, 0, 1}.
    std::vector<int> x, y; // normal and abnormal ratings, one entry per case
    for (std::size_t k = 0; k < normal.size(); ++k) {
        x.insert(x.end(), static_cast<std::size_t>(normal[k]), static_cast<int>(k));
        y.insert(y.end(), static_cast<std::size_t>(abnormal[k]), static_cast<int>(k));
    }
    // The Mann-Whitney kernel scores a pair 1 when the abnormal case rates higher, 0.5 on a tie
    // and 0 otherwise.
    const auto psi = [](int normal, int abnormal) {
        return abnormal > normal ? 1.0 : abnormal == normal ? 0.5 : 0.0;
    };
    std::vector<double> v10(y.size(), 0.0), v01(x.size(), 0.0);
    double area = 0;
    for (std::size_t j = 0; j < y.size(); ++j)
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double s = psi(x[i], y[j]);
            // v10[j] ends as the share of normal cases that abnormal case j outranks, and v01[i]
            // as the share of abnormal cases above normal case i, with ties counted half.
            v10[j] += s / static_cast<double>(x.size());
            v01[i] += s / static_cast<double>(y.size());
            area += s;
        }
    // The area is the mean kernel over all nN * nA pairs.
    area /= static_cast<double>(x.size() * y.size());
    double s10 = 0, s01 = 0;
    for (double v : v10)
        s10 += (v - area) * (v - area);
    for (double v : v01)
        s01 += (v - area) * (v - area);
    // These are sample variances with n - 1 divisors, which is why every group needs at least two
    // cases.
    s10 /= static_cast<double>(y.size() - 1);
    s01 /= static_cast<double>(x.size() - 1);
    // The SE is sqrt(S10 / nA + S01 / nN), the DeLong variance for a single area.
    return std::sqrt(s10 / static_cast<double>(y.size()) + s01 / static_cast<double>(x.size()));
}

TEST(AnalysisReport, DeLongEqualsTheCaseByCaseComputation) {
    // The fixed seed makes the 200 random tables the same on every run.
    std::mt19937 random(15);
    std::uniform_int_distribution<int> count(0, 25), size(2, 10);
    for (int trial = 0; trial < 200; ++trial) {
        // Each trial uses 2 to 10 categories with 0 to 25 cases in each cell.
        Counts normal(static_cast<std::size_t>(size(random))), abnormal(normal.size());
        for (std::size_t k = 0; k < normal.size(); ++k) {
            normal[k] = count(random);
            abnormal[k] = count(random);
        }
        normal.front() += 2; // at least two cases a group
        abnormal.back() += 2;
        // Both sides compute the same quantity by different routes, so they must agree to rounding
        // error.
        EXPECT_NEAR(deLongSe(normal, abnormal), deLongFromCases(normal, abnormal), 1e-12);
    }
}

// The first and third rows check the ends: x = 0 must give a lower bound of exactly 0, and x = n
// an upper bound of exactly 1.
TEST(AnalysisReport, ClopperPearsonMatchesTabulatedBounds) {
    const struct {
        std::int64_t x, n;
        double low, high;
    } table[] = {
        {0, 10, 0.0, 0.308497},
        {5, 10, 0.187086, 0.812914},
        {10, 10, 0.691503, 1.0},
        {1, 20, 0.001265, 0.248733},
    };
    for (const auto& t : table) {
        const Interval ci = clopperPearson(t.x, t.n);
        EXPECT_NEAR(ci.low, t.low, 5e-7) << t.x << "/" << t.n;
        EXPECT_NEAR(ci.high, t.high, 5e-7) << t.x << "/" << t.n;
    }
}

// Swapping the groups turns every pair's kernel s into 1 - s, so the area mirrors while the
// standard errors stay the same. The binormal tolerances are looser because they come from an
// iterative fit.
TEST(AnalysisReport, SwappingTheRowsMirrorsTheReport) {
    for (const auto& [normal, abnormal] :
         {std::pair{kCtNormal, kCtAbnormal},
          std::pair{Counts{30, 19, 8, 2, 1}, Counts{5, 6, 5, 12, 22}}}) {
        const AnalysisReport r = reportFor(normal, abnormal);
        const AnalysisReport s = reportFor(abnormal, normal);
        EXPECT_NEAR(s.area, 1 - r.area, 1e-12);
        EXPECT_NEAR(*s.seDeLong, *r.seDeLong, 1e-12);
        ASSERT_TRUE(r.binormal.fit && s.binormal.fit);
        EXPECT_NEAR(s.binormal.fit->az, 1 - r.binormal.fit->az, 1e-7);
        EXPECT_NEAR(s.binormal.fit->seAz, r.binormal.fit->seAz, 1e-6);
    }
}

TEST(AnalysisReport, CutScoreTableOnTheCtData) {
    const AnalysisReport r = reportFor(kCtNormal, kCtAbnormal);
    // There is one row per category of the five-category CT table, stored 0-based, so row 3 is cut
    // 4.
    ASSERT_EQ(r.cutScores.size(), 5u);
    // Cut 1 calls everyone positive: nothing is missed, so LR- is 0 / 0.
    EXPECT_EQ(r.cutScores[0].sensitivity, 1.0);
    EXPECT_EQ(r.cutScores[0].specificity, 0.0);
    EXPECT_EQ(r.cutScores[0].lrPositive.kind, Ratio::Kind::Finite);
    EXPECT_EQ(r.cutScores[0].lrPositive.value, 1.0);
    EXPECT_EQ(r.cutScores[0].lrNegative.kind, Ratio::Kind::Undefined);
    // Cut 4: 44 of 51 abnormal above, 45 of 58 normal below.
    const CutScoreRow& c4 = r.cutScores[3];
    EXPECT_DOUBLE_EQ(c4.sensitivity, 44.0 / 51);
    EXPECT_DOUBLE_EQ(c4.specificity, 45.0 / 58);
    // LR+ is sensitivity / (1 - specificity), where 13 = 58 - 45 normal cases are called positive.
    EXPECT_DOUBLE_EQ(c4.lrPositive.value, (44.0 / 51) / (13.0 / 58));
    // LR- is (1 - sensitivity) / specificity, where 7 = 51 - 44 abnormal cases are missed.
    EXPECT_DOUBLE_EQ(c4.lrNegative.value, (7.0 / 51) / (45.0 / 58));
    EXPECT_DOUBLE_EQ(c4.youden, 44.0 / 51 + 45.0 / 58 - 1);
    // bestCutYouden is the 1-based cut number, not the row index.
    EXPECT_EQ(r.bestCutYouden, 4);
}

TEST(AnalysisReport, InfiniteRatiosAndTiedBestCut) {
    // Cut 2 separates perfectly: LR+ = 1 / 0 is infinite and LR- = 0 / 1 is 0.
    const AnalysisReport r = reportFor({5, 0, 0}, {0, 3, 4});
    EXPECT_EQ(r.cutScores[1].lrPositive.kind, Ratio::Kind::Infinite);
    EXPECT_EQ(r.cutScores[1].lrNegative.kind, Ratio::Kind::Finite);
    EXPECT_EQ(r.cutScores[1].lrNegative.value, 0.0);
    EXPECT_EQ(r.bestCutYouden, 2); // J = 1 at cut 2 and at no other
    // J of 1/3 at cuts 2 and 3 (1 + 1/3 - 1 and 2/3 + 2/3 - 1): the lower one is best.
    const AnalysisReport tie = reportFor({1, 1, 1}, {0, 2, 4});
    EXPECT_NEAR(tie.cutScores[1].youden, 1.0 / 3, 1e-15);
    EXPECT_NEAR(tie.cutScores[2].youden, 1.0 / 3, 1e-15);
    EXPECT_EQ(tie.bestCutYouden, 2);
}

TEST(AnalysisReport, DegenerateTablesGiveReasonsNotNumbers) {
    const struct {
        const char* what;
        Counts normal, abnormal;
        // seZero marks tables whose Hanley-McNeil SE is exactly 0; for those, neither an interval
        // nor a z is reported.
        bool seZero;
        const char* fitError;
    } cases[] = {
        {"two categories", {10, 2}, {3, 9}, false, "fewer than three categories"},
        {"perfect separation", {10, 5, 0, 0}, {0, 0, 4, 6}, true, "perfectly separated"},
        {"one group in one category", {20, 0, 0, 0}, {3, 5, 6, 7}, false, "perfectly separated"},
        {"one case a group", {1, 0, 0}, {0, 0, 1}, true, "fewer than three categories"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const AnalysisReport r = reportFor(c.normal, c.abnormal);
        EXPECT_FALSE(r.binormal.fit);
        // Only the reason's key phrase is matched, so the rest of the message may change.
        EXPECT_NE(r.binormal.error.find(c.fitError), std::string::npos) << r.binormal.error;
        EXPECT_EQ(r.seHanleyMcNeil == 0, c.seZero);
        EXPECT_EQ(r.ciHanleyMcNeil.has_value(), !c.seZero);
        EXPECT_EQ(r.z.has_value(), !c.seZero);
        // Even on degenerate tables, every cut's sensitivity and specificity must be numbers lying
        // inside their own intervals.
        for (const CutScoreRow& row : r.cutScores) {
            EXPECT_FALSE(std::isnan(row.sensitivity) || std::isnan(row.specificity));
            EXPECT_LE(row.sensitivityCi.low, row.sensitivity);
            EXPECT_GE(row.sensitivityCi.high, row.sensitivity);
        }
    }
}

// The exact two-tailed p by brute force: every choice of which cases are abnormal, U from the
// midranks of the pooled ratings.
double enumeratedP(const Counts& normal, const Counts& abnormal) {
    std::vector<int> ratings;
    int nA = 0;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        // Pools both groups' ratings, per category with the normal cases first, matching the label
        // layout built below.
        ratings.insert(ratings.end(), static_cast<std::size_t>(normal[k] + abnormal[k]),
                       static_cast<int>(k));
        nA += static_cast<int>(abnormal[k]);
    }
    const int n = static_cast<int>(ratings.size()), nN = n - nA;
    // Each abnormal-normal pair adds 2 when the abnormal case rates higher and 1 on a tie, so
    // twice U stays an integer.
    const auto twiceU = [&](const std::vector<bool>& isAbnormal) {
        long u = 0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (isAbnormal[static_cast<std::size_t>(i)] &&
                    !isAbnormal[static_cast<std::size_t>(j)])
                    u += ratings[static_cast<std::size_t>(i)] > ratings[static_cast<std::size_t>(j)]
                             ? 2
                         : ratings[static_cast<std::size_t>(i)] ==
                                 ratings[static_cast<std::size_t>(j)]
                             ? 1
                             : 0;
        return u;
    };
    std::vector<bool> observed;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        observed.insert(observed.end(), static_cast<std::size_t>(normal[k]), false);
        observed.insert(observed.end(), static_cast<std::size_t>(abnormal[k]), true);
    }
    // nN * nA is twice the mean of U when the labels carry no information, so distances are
    // measured from the middle.
    const long centre = static_cast<long>(nN) * nA;
    const long distance = std::labs(twiceU(observed) - centre);
    std::vector<bool> pick(static_cast<std::size_t>(n), false);
    // The lowest arrangement has all trues last, so next_permutation then visits each of the C(n,
    // nA) labellings exactly once.
    std::fill(pick.end() - nA, pick.end(), true);
    long extreme = 0, all = 0;
    do {
        ++all;
        // Using >= makes the test two-tailed and counts the observed labelling itself, so p is
        // never 0.
        if (std::labs(twiceU(pick) - centre) >= distance) ++extreme;
    } while (std::next_permutation(pick.begin(), pick.end()));
    return static_cast<double>(extreme) / static_cast<double>(all);
}

// The largest table has 16 cases, 6 of them normal, giving C(16, 6) = 8008 labellings, few enough
// to enumerate.
TEST(RankTest, ExactPEqualsEnumerationWithAndWithoutTies) {
    const struct {
        Counts normal, abnormal;
    } tables[] = {
        {{1, 1, 1, 1, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 1, 1, 1, 1}}, // no ties
        {{1, 0, 1, 0, 1, 0, 1, 0}, {0, 1, 0, 1, 0, 1, 0, 1}},             // no ties
        {{3, 2, 1, 0, 0}, {0, 1, 2, 3, 4}},                               // ties
        {{2, 2, 2}, {1, 3, 2}},
        {{4, 1, 0, 2}, {0, 2, 3, 1}},
    };
    for (const auto& t : tables) {
        const auto test = mannWhitneyTest(t.normal, t.abnormal);
        ASSERT_TRUE(test);
        EXPECT_TRUE(test->exact);
        EXPECT_NEAR(test->p, enumeratedP(t.normal, t.abnormal), 1e-12);
    }
}

TEST(RankTest, LargeGroupsUseTheTieCorrectedNormalApproximation) {
    // The CT ratings three times over: 174 against 153 cases, too many to enumerate quickly.
    const Counts normal{99, 18, 18, 33, 6}, abnormal{9, 6, 6, 33, 99};
    const auto test = mannWhitneyTest(normal, abnormal);
    ASSERT_TRUE(test);
    EXPECT_FALSE(test->exact);
    // U, its mean and the tie-corrected variance written out for these counts.
    double u = 0, below = 0, ties = 0;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        // Each abnormal case in category k beats every normal case below it and ties with half of
        // those in k.
        u += static_cast<double>(abnormal[k]) * (below + static_cast<double>(normal[k]) / 2);
        below += static_cast<double>(normal[k]);
        const double t = static_cast<double>(normal[k] + abnormal[k]);
        // Each category of t tied cases contributes t^3 - t to the tie correction.
        ties += t * t * t - t;
    }
    // The product nN * nA is 174 * 153, and n is 327 = 174 + 153 cases in all.
    const double m = 174.0 * 153, n = 327;
    // The mean of U is m / 2, and its variance is m / 12 times (n + 1 - ties / (n(n - 1))).
    const double z = (u - m / 2) / std::sqrt(m / 12 * (n + 1 - ties / (n * (n - 1))));
    EXPECT_NEAR(test->z, z, 1e-12);
    // This z is positive because the abnormal cases rate higher, so erfc(z / sqrt 2) is the
    // two-tailed p.
    EXPECT_NEAR(test->p, std::erfc(z / std::sqrt(2.0)), 1e-15);
    // The CT ratings once (58 against 51) are still enumerated.
    EXPECT_TRUE(mannWhitneyTest(kCtNormal, kCtAbnormal)->exact);
}

TEST(RankTest, DefinedAtTheEndsSignedAndOneAtTheMiddle) {
    // Perfect separation, 10 against 10: the Wald z has no SE, the rank test 2 / C(20, 10).
    const AnalysisReport perfect = reportFor({10, 0, 0, 0}, {0, 0, 0, 10});
    EXPECT_FALSE(perfect.z);
    ASSERT_TRUE(perfect.mannWhitney);
    // Of C(20, 10) = 184756 labellings, only the two perfect separations are as extreme as the
    // observed one.
    EXPECT_NEAR(perfect.mannWhitney->p, 2.0 / 184756, 1e-15);
    // Reversed, the z's turn negative, the p's stay.
    const AnalysisReport low = reportFor({3, 2, 2, 11, 33}, {33, 6, 6, 11, 2});
    ASSERT_TRUE(low.z && low.mannWhitney);
    EXPECT_LT(*low.z, 0);
    EXPECT_LT(low.mannWhitney->z, 0);
    // The label is padded to a fixed column and z is printed to three decimals, with its sign.
    EXPECT_NE(reportText(low).find("z (Hanley-McNeil SE)          -12.103"), std::string::npos);
    // Area .5: p is 1 and reads 1.0000.
    const AnalysisReport even = reportFor({2, 3, 2}, {2, 3, 2});
    EXPECT_EQ(even.mannWhitney->p, 1.0);
    const std::string text = reportText(even);
    EXPECT_NE(text.find("Mann-Whitney p                1.0000 (exact)\n"), std::string::npos)
        << text;
    // JSON writes a p of exactly 1 as the bare number 1.
    EXPECT_NE(reportJson(even).find("\"mann_whitney_p\": 1,"), std::string::npos);
}

TEST(ReportIntervals, LogitAndLikelihoodRatioIntervals) {
    const AnalysisReport r = reportFor({3, 2, 1, 0, 0}, {0, 1, 2, 3, 4});
    ASSERT_TRUE(r.ciDeLong && r.ciDeLongLogit && r.seDeLong);
    EXPECT_EQ(r.ciDeLong->high, 1.0); // the Wald interval is cut at 1
    // The logit interval is built on log(A / (1 - A)) with the delta-method half-width 1.96 SE /
    // (A(1 - A)). The logistic then maps it back, so it can never reach 1.
    const double logit = std::log(r.area / (1 - r.area));
    const double half = 1.959963984540054 * *r.seDeLong / (r.area * (1 - r.area));
    EXPECT_NEAR(r.ciDeLongLogit->high, 1 / (1 + std::exp(-(logit + half))), 1e-12);
    EXPECT_LT(r.ciDeLongLogit->high, 1.0);
    // Cut 3: 9 of 10 abnormal and 1 of 6 normal positive; LR+ by the log method.
    const CutScoreRow& cut = r.cutScores[2];
    ASSERT_TRUE(cut.lrPositiveCi);
    // The SE of log LR+ is sqrt(1/TP - 1/nA + 1/FP - 1/nN), with TP = 9 of nA = 10 and FP = 1 of
    // nN = 6.
    const double se = std::sqrt(1.0 / 9 - 1.0 / 10 + 1.0 / 1 - 1.0 / 6);
    EXPECT_NEAR(cut.lrPositiveCi->low, cut.lrPositive.value * std::exp(-1.959963984540054 * se),
                1e-9);
    EXPECT_FALSE(r.cutScores[0].lrNegativeCi); // 0 / 0 has no interval
}

bool mentions(const AnalysisReport& r, const std::string& words) {
    // A warning matches when it contains the phrase anywhere.
    return std::any_of(r.warnings.begin(), r.warnings.end(),
                       [&](const std::string& w) { return w.find(words) != std::string::npos; });
}

TEST(ReportWarnings, EachRaisedByItsOwnTableAndNoneForTheCtData) {
    const struct {
        const char* words;
        Counts normal, abnormal;
    } cases[] = {
        {"5 or fewer in a group", {2, 1, 1}, {10, 12, 20}},
        {"the order of the categories may be reversed", {3, 2, 2, 11, 33}, {33, 6, 6, 11, 2}},
        {"runs past 0 or 1 and is cut there", {30, 5, 1, 0, 0}, {0, 1, 4, 10, 20}},
        {"there is no best cut", {10, 10, 10}, {10, 10, 10}},
        {"the binormal fit needs at least 3", {0, 20, 10}, {0, 8, 20}},
        {"categories were pooled", {30, 19, 8, 2, 1}, {5, 6, 5, 12, 22}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        const AnalysisReport r = reportFor(c.normal, c.abnormal);
        EXPECT_TRUE(mentions(r, c.words));
        // A warning must survive into all three renderings, not just the report's list.
        for (const std::string& form : {reportText(r), reportDelimited(r, ','), reportJson(r)})
            EXPECT_NE(form.find(c.words), std::string::npos);
    }
    const AnalysisReport none = reportFor({10, 10, 10}, {10, 10, 10});
    // A best cut of 0 means there is none, and the JSON gives null for it.
    EXPECT_EQ(none.bestCutYouden, 0);
    EXPECT_NE(reportJson(none).find("\"best_cut_youden\": null"), std::string::npos);

    const AnalysisReport ct =
        reportFor(dalvira::test::numbers(dalvira::test::secondExample().normal),
                  dalvira::test::numbers(dalvira::test::secondExample().abnormal));
    EXPECT_TRUE(ct.warnings.empty()) << ct.warnings.front();
    EXPECT_EQ(reportText(ct).find("Warnings"), std::string::npos);
    // An empty warning list still appears in the JSON, as an empty array.
    EXPECT_NE(reportJson(ct).find("\"warnings\": []"), std::string::npos);
}

TEST(ReportWarnings, EmptyCategoriesChangeNothing) {
    const AnalysisReport plain = reportFor({12, 5, 3, 1}, {2, 4, 6, 9});
    const AnalysisReport spread = reportFor({0, 12, 0, 5, 3, 0, 1}, {0, 2, 0, 4, 6, 0, 9});
    EXPECT_DOUBLE_EQ(plain.area, spread.area);
    EXPECT_DOUBLE_EQ(plain.mannWhitney->p, spread.mannWhitney->p);
    ASSERT_TRUE(plain.binormal.fit && spread.binormal.fit);
    EXPECT_NEAR(plain.binormal.fit->az, spread.binormal.fit->az, 1e-12);
    // But for the main window's warning, which counts the cut scores up to the highest in use.
    EXPECT_EQ(plain.warnings.front(),
              "4 cutpoints may not reliably define a curve. Use 5 or more if possible.");
    // Apart from that one warning, the two lists are identical.
    EXPECT_EQ(std::vector(plain.warnings.begin() + 1, plain.warnings.end()), spread.warnings);
    // Two occupied categories: the same refusal of the fit wherever they sit.
    const AnalysisReport early = reportFor({20, 10, 0}, {8, 20, 0});
    const AnalysisReport late = reportFor({0, 0, 20, 0, 10}, {0, 0, 8, 0, 20});
    EXPECT_EQ(early.binormal.error, late.binormal.error);
    // Early's highest used category is 2, so only it carries the cutpoint warning; late's highest
    // is 5.
    EXPECT_EQ(std::vector(early.warnings.begin() + 1, early.warnings.end()), late.warnings);
}

TEST(ReportJson, ValidUtf8AndRatiosToldApart) {
    AnalysisReport r = reportFor({5, 0, 0}, {0, 3, 4});
    r.table.title = "Caf\xe9 \x93quoted\x94\x01";
    const std::string json = reportJson(r);
    EXPECT_NE(json.find("\"title\": \"Caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d\\u0001\""),
              std::string::npos)
        << json;
    // Valid UTF-8 is kept as it is, except that the two-byte C1 control U+0085 is escaped.
    r.table.title = "ok \xc3\xa9\xc2\x85";
    EXPECT_NE(reportJson(r).find("\"title\": \"ok \xc3\xa9\\u0085\""), std::string::npos);
    // Cut 2 separates perfectly: LR+ = 1 / 0 is infinite; cut 1's LR- is 0 / 0.
    EXPECT_NE(json.find("\"lr_positive\": \"infinite\""), std::string::npos);
    // The JSON tells the ratio kinds apart: an infinite ratio is the string "infinite", while 0 /
    // 0 is null.
    EXPECT_NE(json.find("\"lr_negative\": null"), std::string::npos);
}

} // namespace
