/*
 * Checks analyseScores on raw case scores against four references: a pairwise brute-force
 * definition of the area and DeLong's SE, the grouped category report that calculate and
 * buildReport give for the same CT ratings, direct counts of positives at every threshold, and the
 * same analysis on negated scores. The helpers feed these: outranks scores one pair, direct sums
 * it over all pairs, randomScores makes tie-heavy inputs, and analysed unwraps the optional
 * result. The later tests check exact binomial limits, how Youden ties are broken, and how
 * distinct scores are kept for large inputs.
 */
#include "core/stats/analysis_report.h"
#include "core/stats/calculate.h"
#include "core/stats/score_analysis.h"
#include "support/worked_examples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

using namespace dalvira::core;

namespace {

using Scores = std::vector<double>;
using Counts = std::vector<std::int64_t>;

// A case's score judged against another's: 1 when it is the more abnormal, 1/2 on a tie.
double outranks(double abnormal, double normal, bool higherIsAbnormal) {
    // A tie is checked before the direction, so an equal pair counts half whichever way abnormal
    // runs.
    if (abnormal == normal) return 0.5;
    // With lower scores abnormal the comparison flips: abnormal 5 against normal 3 then gives 0,
    // not 1.
    return (abnormal > normal) == higherIsAbnormal ? 1.0 : 0.0;
}

// The area and DeLong's SE by the definition: every pair compared, placement values averaged.
struct Direct {
    // Mean of the abnormal cases' placement values, which equals the mean of psi over all pairs.
    double area = 0;
    double se = 0;
};
// Each pair's psi goes into both v10[j], the share of normals that abnormal case j outranks, and
// v01[i], the share of abnormals that outrank normal i. The SE needs two or more cases in each
// group because the variances divide by n - 1 and m - 1. The single-case test below reads only the
// area.
Direct direct(const Scores& normal, const Scores& abnormal, bool higherIsAbnormal) {
    // m counts the normal cases and n the abnormal ones, held as doubles so every share is a
    // fraction.
    const double m = static_cast<double>(normal.size()), n = static_cast<double>(abnormal.size());
    Scores v10(abnormal.size()), v01(normal.size());
    for (std::size_t j = 0; j < abnormal.size(); ++j)
        for (std::size_t i = 0; i < normal.size(); ++i) {
            const double psi = outranks(abnormal[j], normal[i], higherIsAbnormal);
            v10[j] += psi / m;
            v01[i] += psi / n;
        }
    Direct d;
    for (double v : v10)
        d.area += v / n;
    // v01 averages to the same area as v10, so d.area serves as the mean of both variances.
    double s10 = 0, s01 = 0;
    for (double v : v10)
        s10 += (v - d.area) * (v - d.area) / (n - 1);
    for (double v : v01)
        s01 += (v - d.area) * (v - d.area) / (m - 1);
    // Worked case: with perfect separation every v10 and v01 is 1, the area is 1, both variances
    // are 0 and the SE is 0.
    d.se = std::sqrt(s10 / n + s01 / m);
    return d;
}

// Integers in [low, high] halved, so scores step by .5. The range 0 to 8 gives only nine values,
// from 0 to 4, and ties are common.
Scores randomScores(std::mt19937& random, std::size_t count, int low, int high) {
    std::uniform_int_distribution<int> score(low, high);
    Scores scores(count);
    for (double& s : scores)
        s = score(random) / 2.0;
    return scores;
}

// Records a failure when no analysis comes back and returns a default one, so the calling test
// still runs to its end.
ScoreAnalysis analysed(const Scores& normal, const Scores& abnormal, bool higherIsAbnormal = true) {
    std::optional<ScoreAnalysis> a = analyseScores(normal, abnormal, higherIsAbnormal);
    EXPECT_TRUE(a);
    return a ? *a : ScoreAnalysis{};
}

TEST(ScoreAnalysis, AreaAndDeLongSeEqualThePairwiseDefinition) {
    std::mt19937 random(23);
    struct Case {
        const char* name;
        Scores normal, abnormal;
    };
    // The all-tied case has area .5 and SE 0. The two separations give areas 1 and 0, or the
    // reverse with lower scores abnormal.
    const std::vector<Case> cases = {
        {"heavy ties", randomScores(random, 41, 0, 8), randomScores(random, 29, 3, 11)},
        {"few ties", randomScores(random, 60, 0, 900), randomScores(random, 45, 200, 1100)},
        {"all tied", Scores(7, 2.5), Scores(5, 2.5)},
        {"perfect separation", {1, 2, 2, 3}, {4, 5, 5}},
        {"reversed separation", {4, 5, 5}, {1, 2, 2, 3}},
    };
    for (const Case& c : cases)
        for (bool higher : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (higher ? ", higher abnormal" : ", lower abnormal"));
            const ScoreAnalysis a = analysed(c.normal, c.abnormal, higher);
            const Direct d = direct(c.normal, c.abnormal, higher);
            EXPECT_NEAR(a.area, d.area, 1e-14);
            ASSERT_TRUE(a.seDeLong);
            EXPECT_NEAR(*a.seDeLong, d.se, 1e-14);
            // No spread, no interval: a Wald interval of width 0 would claim certainty.
            EXPECT_EQ(a.ciDeLong.has_value(), d.se > 1e-12);
            EXPECT_EQ(a.nNormal, static_cast<std::int64_t>(c.normal.size()));
        }
}

// One group of a single case leaves one DeLong variance without a divisor. Hanley and McNeil's SE
// stays defined and positive.
TEST(ScoreAnalysis, DeLongNotDefinedWithASingleCaseInAGroup) {
    for (const auto& [normal, abnormal] :
         std::vector<std::pair<Scores, Scores>>{{{3}, {1, 4, 5}}, {{1, 2, 6}, {4}}}) {
        const ScoreAnalysis a = analysed(normal, abnormal);
        EXPECT_NEAR(a.area, direct(normal, abnormal, true).area, 1e-15);
        EXPECT_FALSE(a.seDeLong);
        EXPECT_FALSE(a.ciDeLong);
        EXPECT_GT(a.seHanleyMcNeil, 0);
    }
    // An empty group has no pairs, so no analysis is returned.
    EXPECT_FALSE(analyseScores({}, {1, 2}));
    EXPECT_FALSE(analyseScores({1, 2}, {}));
}

// With area 1 the Hanley-McNeil SE is 0, so no z is given. Threshold 4, the lowest abnormal score,
// calls every abnormal positive and every normal negative, which gives J = 1.
TEST(ScoreAnalysis, PerfectSeparationHasNoZ) {
    const ScoreAnalysis a = analysed({1, 2, 3}, {4, 5});
    EXPECT_EQ(a.area, 1.0);
    EXPECT_EQ(a.seHanleyMcNeil, 0.0);
    EXPECT_FALSE(a.z);
    EXPECT_EQ(a.bestThresholdYouden(), 4.0);
}

// The CT ratings of the published papers, one case per rating.
TEST(ScoreAnalysis, CtCasesEqualTheGroupedReport) {
    // Category k + 1 with count c becomes c cases scoring k + 1, so the raw scores rebuild the
    // grouped table.
    const Counts normal = dalvira::test::numbers(dalvira::test::secondExample().normal);
    const Counts abnormal = dalvira::test::numbers(dalvira::test::secondExample().abnormal);
    Scores normalScores, abnormalScores;
    CountTexts fields;
    for (std::size_t k = 0; k < normal.size(); ++k) {
        normalScores.insert(normalScores.end(), static_cast<std::size_t>(normal[k]), k + 1.0);
        abnormalScores.insert(abnormalScores.end(), static_cast<std::size_t>(abnormal[k]), k + 1.0);
        fields.normal[k + 1] = std::to_string(normal[k]);
        fields.abnormal[k + 1] = std::to_string(abnormal[k]);
    }
    AnalysisState state;
    ASSERT_FALSE(calculate(state, fields).stopped);
    const AnalysisReport grouped = buildReport(state, "CT");
    const ScoreAnalysis a = analysed(normalScores, abnormalScores);

    EXPECT_NEAR(a.area, 0.8931711, 5e-8);
    ASSERT_TRUE(a.seDeLong && a.ciDeLong && a.z && a.mannWhitney);
    EXPECT_NEAR(*a.seDeLong, 0.030724, 5e-7);
    EXPECT_NEAR(a.ciDeLong->low, 0.832953, 1e-6);
    EXPECT_NEAR(a.ciDeLong->high, 0.953389, 1e-6);

    const double tight = 1e-14;
    EXPECT_NEAR(a.area, grouped.area, tight);
    EXPECT_NEAR(a.seHanleyMcNeil, grouped.seHanleyMcNeil, tight);
    EXPECT_NEAR(*a.seDeLong, *grouped.seDeLong, tight);
    EXPECT_NEAR(a.ciDeLong->low, grouped.ciDeLong->low, tight);
    // The grouped z is compared by its size only. The score-based z must also be positive, since
    // the area lies above .5.
    EXPECT_NEAR(std::fabs(*a.z), *grouped.z, 1e-12);
    EXPECT_GT(*a.z, 0);
    EXPECT_EQ(a.mannWhitney->z, grouped.mannWhitney->z);
    EXPECT_EQ(a.mannWhitney->p, grouped.mannWhitney->p);
    EXPECT_EQ(a.ciDeLongLogit->low, grouped.ciDeLongLogit->low);
    EXPECT_EQ(a.normal, normal);
    EXPECT_EQ(a.abnormal, abnormal);
    EXPECT_EQ(a.bestThresholdYouden(), grouped.bestCutYouden);
    EXPECT_EQ(a.area, grouped.area);
    ASSERT_EQ(a.thresholds.size(), grouped.cutScores.size());
    // Row k of the score walk must give exactly the same doubles as cut k of the grouped report.
    ThresholdWalk walk(a);
    for (std::size_t k = 0; k < a.thresholds.size(); ++k) {
        const ThresholdRow row = walk.row(k);
        const CutScoreRow& cut = grouped.cutScores[k];
        EXPECT_EQ(row.threshold, cut.cut);
        EXPECT_EQ(row.sensitivity, cut.sensitivity);
        EXPECT_EQ(row.sensitivityCi.low, cut.sensitivityCi.low);
        EXPECT_EQ(row.specificityCi.high, cut.specificityCi.high);
        EXPECT_EQ(row.lrPositive.kind, cut.lrPositive.kind);
        EXPECT_EQ(row.lrPositive.value, cut.lrPositive.value);
        EXPECT_EQ(row.lrNegative.kind, cut.lrNegative.kind);
        EXPECT_EQ(row.lrPositiveCi.has_value(), cut.lrPositiveCi.has_value());
        if (row.lrPositiveCi) {
            EXPECT_EQ(row.lrPositiveCi->low, cut.lrPositiveCi->low);
        }
        EXPECT_EQ(row.youden, cut.youden);
    }
}

// Each threshold against a count of the cases it calls positive, in both directions; the
// levels against a search of every row.
TEST(ScoreAnalysis, RatesAtEveryThresholdMatchADirectCount) {
    // Normals span 0 to 15 and abnormals 5 to 20, so the groups overlap and many thresholds split
    // both.
    std::mt19937 random(7);
    const Scores normal = randomScores(random, 83, 0, 30),
                 abnormal = randomScores(random, 67, 10, 40);
    for (bool higher : {true, false}) {
        SCOPED_TRACE(higher ? "higher abnormal" : "lower abnormal");
        const ScoreAnalysis a = analysed(normal, abnormal, higher);
        // A case is called positive at or beyond the threshold on the abnormal side.
        const auto positive = [higher](double score, double t) {
            return higher ? score >= t : score <= t;
        };
        ThresholdWalk walk(a);
        // A best threshold must do better than chance, J > 0.
        double bestJ = 0;
        // The strict comparison with a 1e-12 margin keeps the earliest of rows with equal J and
        // leaves best empty when no J exceeds 0.
        std::optional<std::size_t> best;
        for (std::size_t k = 0; k < a.thresholds.size(); ++k) {
            const ThresholdRow row = walk.row(k);
            if (k > 0) {
                // Thresholds ascend when higher scores are abnormal and descend otherwise.
                EXPECT_EQ(a.thresholds[k] > a.thresholds[k - 1], higher);
            }
            std::int64_t tp = 0, tn = 0;
            for (double s : abnormal)
                tp += positive(s, row.threshold);
            for (double s : normal)
                tn += !positive(s, row.threshold);
            EXPECT_EQ(row.truePositive, tp);
            EXPECT_EQ(row.trueNegative, tn);
            EXPECT_DOUBLE_EQ(row.sensitivity, tp / 67.0);
            EXPECT_DOUBLE_EQ(row.specificity, tn / 83.0);
            EXPECT_DOUBLE_EQ(row.youden, tp / 67.0 + tn / 83.0 - 1);
            if (row.youden > bestJ + 1e-12) {
                bestJ = row.youden;
                best = k;
            }
            // atSensitivity[l] may lie at no earlier row than any row reaching the level, so it is
            // the last such row. atSpecificity[l] may lie at no later row, so it is the first. The
            // value_or fallbacks make a missing index fail wherever a row reaches the level,
            // except value_or(0) at k = 0.
            for (std::size_t l = 0; l < kRateLevels.size(); ++l) {
                const double level = kRateLevels[l].value();
                if (row.sensitivity >= level) {
                    EXPECT_GE(a.atSensitivity[l].value_or(0), k);
                }
                if (row.specificity >= level) {
                    EXPECT_LE(a.atSpecificity[l].value_or(k + 1), k);
                }
            }
        }
        EXPECT_EQ(a.bestYouden, best);
        // Here the abnormal scores run higher, so calling low scores abnormal never beats chance
        // and no best threshold exists.
        EXPECT_EQ(best.has_value(), higher) << "the lower scores are not the abnormal ones";
        if (best) {
            EXPECT_EQ(a.thresholds[*best], a.bestThresholdYouden());
        }
        for (std::size_t l = 0; l < kRateLevels.size(); ++l) {
            ASSERT_TRUE(a.atSensitivity[l] && a.atSpecificity[l]);
            EXPECT_GE(thresholdRow(a, *a.atSensitivity[l]).sensitivity, kRateLevels[l].value());
            EXPECT_GE(thresholdRow(a, *a.atSpecificity[l]).specificity, kRateLevels[l].value());
        }
    }
}

// Negating every score and flipping the direction must give the same results bit for bit, with the
// thresholds negated in the same order.
TEST(ScoreAnalysis, LowerIsAbnormalMirrorsNegatedScores) {
    std::mt19937 random(11);
    const Scores normal = randomScores(random, 30, 4, 16),
                 abnormal = randomScores(random, 20, 0, 12);
    Scores negNormal, negAbnormal;
    for (double s : normal)
        negNormal.push_back(-s);
    for (double s : abnormal)
        negAbnormal.push_back(-s);
    const ScoreAnalysis lower = analysed(normal, abnormal, false);
    const ScoreAnalysis negated = analysed(negNormal, negAbnormal, true);
    EXPECT_EQ(lower.area, negated.area);
    EXPECT_EQ(lower.seDeLong, negated.seDeLong);
    ASSERT_TRUE(lower.bestThresholdYouden());
    EXPECT_EQ(lower.bestThresholdYouden(), -negated.bestThresholdYouden().value());
    EXPECT_EQ(lower.mannWhitney->p, negated.mannWhitney->p);
    EXPECT_EQ(lower.warnings, negated.warnings);
    EXPECT_EQ(lower.atSensitivity, negated.atSensitivity);
    for (std::size_t k = 0; k < lower.thresholds.size(); ++k)
        EXPECT_EQ(lower.thresholds[k], -negated.thresholds[k]);
}

// Tabulated exact 95% limits: 0 of 10 gives 0 to .3085 (1 - .025^(1/10)), 5 of 10 gives
// .1871 to .8129. Equal J breaks towards the most lenient threshold.
TEST(ScoreAnalysis, ExactIntervalsAndYoudenTies) {
    // At the first threshold every case is positive, so sensitivity is 1 and specificity 0. LR+ is
    // then 1/1, while LR- is 0/0 and undefined. At 7 the cases 7, 7, 8 and 9 are positive and no
    // normal is, so LR+ is infinite. At 6, five of ten abnormals are positive.
    const ScoreAnalysis a =
        analysed({1, 2, 3, 4, 6, 6, 6, 6, 6, 6}, {0, 0, 0, 0, 0, 6, 7, 7, 8, 9});
    const ThresholdRow first = thresholdRow(a, 0);
    EXPECT_EQ(first.trueNegative, 0);
    EXPECT_NEAR(first.specificityCi.high, 0.3084971, 5e-7);
    EXPECT_EQ(first.specificityCi.low, 0.0);
    EXPECT_EQ(first.lrPositive.kind, Ratio::Kind::Finite);
    EXPECT_EQ(first.lrNegative.kind, Ratio::Kind::Undefined);
    const auto seven =
        std::find(a.thresholds.begin(), a.thresholds.end(), 7.0) - a.thresholds.begin();
    const ThresholdRow row = thresholdRow(a, static_cast<std::size_t>(seven));
    EXPECT_EQ(row.truePositive, 4);
    EXPECT_EQ(row.trueNegative, 10);
    EXPECT_EQ(row.lrPositive.kind, Ratio::Kind::Infinite);
    const ThresholdRow half = thresholdRow(a, static_cast<std::size_t>(seven - 1));
    EXPECT_EQ(half.truePositive, 5);
    EXPECT_NEAR(half.sensitivityCi.low, 0.1870860, 5e-7);
    EXPECT_NEAR(half.sensitivityCi.high, 0.8129140, 5e-7);

    // J = .5 at thresholds 3, 4 and 5: the lowest wins; with lower scores abnormal the highest.
    EXPECT_EQ(analysed({1, 2, 3, 4}, {3, 4, 5, 6}).bestThresholdYouden(), 3.0);
    // Mirrored with lower scores abnormal, the tie goes to the highest threshold, -3.
    EXPECT_EQ(analysed({-1, -2, -3, -4}, {-3, -4, -5, -6}, false).bestThresholdYouden(), -3.0);
}

} // namespace

// Many scores take the sorting path for large inputs: signs, zeros of both signs, ties and
// magnitudes far apart must come out as the distinct scores in order, with their counts.
TEST(ScoreAnalysis, LargeInputsKeepEveryScoreInOrder) {
    // Roughly 20000 normal and 10000 abnormal scores. Noise is rounded to hundredths, and abnormal
    // scores are shifted by .5, which takes 0, -0 and 1e-300 all to exactly 0.5.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, 5);
    std::normal_distribution<double> noise;
    std::vector<double> normal, abnormal;
    for (int i = 0; i < 30000; ++i) {
        const double special[] = {0.0, -0.0, 1e-300, -1e300, 42.0};
        const double x = pick(rng) == 0 ? special[i % 5] : std::round(noise(rng) * 1000) / 100;
        (i % 3 ? normal : abnormal).push_back(x + (i % 3 ? 0.0 : 0.5));
    }
    // std::map compares keys with <, so 0.0 and -0.0 share one entry. The analysis must merge them
    // the same way.
    std::map<double, std::pair<std::int64_t, std::int64_t>> expected;
    for (double x : normal)
        ++expected[x].first;
    for (double x : abnormal)
        ++expected[x].second;
    const auto a = analyseScores(normal, abnormal);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->thresholds.size(), expected.size());
    std::size_t k = 0;
    // The map runs in ascending order, which is the order of thresholds when higher scores are
    // abnormal.
    for (const auto& [score, counts] : expected) {
        EXPECT_EQ(a->thresholds[k], score);
        EXPECT_EQ(a->normal[k], counts.first);
        EXPECT_EQ(a->abnormal[k], counts.second);
        ++k;
    }
}
