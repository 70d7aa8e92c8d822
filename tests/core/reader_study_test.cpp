/*
 * Tests reading a fully crossed reader study (every reader rates every case with every test) from
 * delimited text, and the analysis of such a study. Text goes through ByteSource and
 * readReaderStudy. A reference study is loaded from the compile-time path
 * DALVIRA_READER_STUDY_FILE, and synthetic studies are written by studyText and randomStudy.
 * Areas, DeLong and jackknife covariance matrices and the variance components are recomputed here
 * pair by pair or case by case. The F and chi-square tests, the Holm adjustment and the curves are
 * checked against these or against fixed published values. The reading tests pin column finding,
 * decimal marks, truth coding, and the exact wording and outcome of each refusal.
 */
#include "core/input/reader_study.h"
#include "core/stats/reader_study_analysis.h"
#include "core/stats/roc_comparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

using namespace dalvira::core;

namespace {

// Every test reads through this. The text is the whole content of a file named "study.csv", read
// with a default request unless one is given.
StudyFile readText(const std::string& text, const StudyRequest& request = {}) {
    ByteSource source(text);
    return readReaderStudy(source, "study.csv", request);
}

// Reads in binary so bytes and line endings reach the reader unchanged. A missing file or a
// refused read throws with its reason, so a test fails instead of analysing an empty study.
ReaderStudy vanDyke() {
    std::ifstream file(DALVIRA_READER_STUDY_FILE, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " DALVIRA_READER_STUDY_FILE);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    StudyFile read = readText(bytes.str());
    if (!read.study) throw std::runtime_error(read.problem);
    return std::move(*read.study);
}

// A study written as a file: `rating(test, reader, case)`, cases 0..n-1 of which the first
// `normal` are normal.
template <class Rating>
std::string studyText(int tests, int readers, int normal, int cases, Rating rating) {
    // The header names the five columns the reader recognises. Cases are c1..cn, truth is 0 for
    // the first `normal` cases and 1 for the rest. The lines are grouped by case, then test, then
    // reader.
    std::string text = "reader,test,case,truth,rating\n";
    for (int c = 0; c < cases; ++c)
        for (int t = 0; t < tests; ++t)
            for (int r = 0; r < readers; ++r)
                text += std::to_string(r + 1) + "," + std::to_string(t + 1) + ",c" +
                        std::to_string(c + 1) + "," + (c < normal ? "0" : "1") + "," +
                        std::to_string(rating(t, r, c)) + "\n";
    return text;
}

// --- The published study ---------------------------------------------------------------------

TEST(ReaderStudy, ReadsThePublishedStudy) {
    // The study's shape: 2 tests, 5 readers, 69 normal and 45 abnormal cases, and one rating for
    // each reader, test and case, so 2 × 5 × 114 = 1140.
    const ReaderStudy study = vanDyke();
    EXPECT_EQ(study.tests, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(study.readers, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(study.nNormal, 69u);
    EXPECT_EQ(study.nAbnormal(), 45u);
    EXPECT_EQ(study.ratings.size(), 2u * 5u * 114u);
}

// The published values carry six decimals, so the tolerance 5e-7 is half a unit in the last place.
TEST(ReaderStudy, PublishedValuesWithTheJackknife) {
    const ReaderStudyAnalysis a = analyseReaderStudy(vanDyke(), StudyCovariance::Jackknife);
    EXPECT_NEAR(a.testMeans[0], 0.897037, 5e-7);
    EXPECT_NEAR(a.testMeans[1], 0.940837, 5e-7);
    // aucOf takes a test index and then a reader index.
    EXPECT_NEAR(a.aucOf(0, 0), 0.919646, 5e-7);
    EXPECT_NEAR(a.aucOf(1, 0), 0.947826, 5e-7);
    ASSERT_TRUE(a.randomReaders && a.fixedReaders);
    const RandomReaders& random = *a.randomReaders;
    EXPECT_NEAR(*random.f, 4.456319, 5e-7);
    EXPECT_EQ(random.df1, 1);
    EXPECT_NEAR(*random.df2, 15.2597, 5e-5);
    EXPECT_NEAR(*random.p, 0.051666, 5e-7);
    ASSERT_EQ(random.pairs.size(), 1u);
    EXPECT_NEAR(random.pairs[0].difference, -0.043800, 5e-7);
    EXPECT_NEAR(random.pairs[0].ci95->low, -0.087959, 5e-7);
    EXPECT_NEAR(random.pairs[0].ci95->high, 0.000359, 5e-7);
    // With two tests the pair's t is the root of F, on the same df.
    EXPECT_NEAR(*random.pairs[0].statistic * *random.pairs[0].statistic, *random.f, 1e-9);
    EXPECT_NEAR(*random.pairs[0].p, *random.p, 1e-12);
    // With fixed readers the test is a chi-square on tests - 1 = 1 degree of freedom.
    EXPECT_NEAR(*a.fixedReaders->chiSquare, 5.475953, 5e-7);
    EXPECT_NEAR(*a.fixedReaders->p, 0.019280, 5e-7);
    EXPECT_EQ(a.fixedReaders->df, 1);
}

TEST(ReaderStudy, PublishedValuesWithDeLong) {
    const ReaderStudyAnalysis a = analyseReaderStudy(vanDyke(), StudyCovariance::DeLong);
    ASSERT_TRUE(a.randomReaders);
    const RandomReaders& random = *a.randomReaders;
    EXPECT_NEAR(*random.f, 4.484854, 5e-7);
    EXPECT_NEAR(*random.df2, 15.0661, 5e-5);
    EXPECT_NEAR(*random.p, 0.051233, 5e-7);
    EXPECT_NEAR(random.pairs[0].ci95->low, -0.087867, 5e-7);
    EXPECT_NEAR(random.pairs[0].ci95->high, 0.000267, 5e-7);
    ASSERT_EQ(random.tests.size(), 2u);
    EXPECT_NEAR(random.tests[0].ci95->low, 0.825346, 5e-7);
    EXPECT_NEAR(random.tests[0].ci95->high, 0.968728, 5e-7);
    EXPECT_NEAR(random.tests[1].ci95->low, 0.894215, 5e-7);
    EXPECT_NEAR(random.tests[1].ci95->high, 0.987459, 5e-7);
    // The components are what the tests are built from, and agree with them.
    const VarianceComponents& v = a.components;
    // Random-readers F = msT / (msTR + r · max(cov2 - cov3, 0)) with r = 5 readers. The max keeps
    // a negative covariance difference from shrinking the denominator.
    EXPECT_NEAR(*random.f, v.msT / (*v.msTR + 5 * std::max(*v.cov2 - *v.cov3, 0.0)), 1e-12);
    // r1 is the correlation between areas of the same reader with different tests: cov1 over var.
    EXPECT_NEAR(*v.r1, v.cov1 / v.var, 1e-15);
}

// --- Against a brute-force computation ----------------------------------------------------------

// The area of one reader with one test by comparing every abnormal case with every normal one.
double bruteArea(const ReaderStudy& s, std::size_t test, std::size_t reader,
                 std::size_t leftOut = SIZE_MAX) {
    // The loops rely on ratings held normal cases first: indices below nNormal are normal, the
    // rest abnormal.
    const auto ratings = s.ratingsOf(test, reader);
    double sum = 0, pairs = 0;
    for (std::size_t a = s.nNormal; a < ratings.size(); ++a)
        for (std::size_t n = 0; n < s.nNormal; ++n) {
            // `leftOut` drops one case from every pair it appears in. SIZE_MAX matches no index,
            // so the default drops nothing.
            if (a == leftOut || n == leftOut) continue;
            // The share of (abnormal, normal) pairs where the abnormal case is rated higher, a tie
            // counting half. Example: normal {1, 2} and abnormal {2, 3} give 1 + .5 + 1 + 1 = 3.5
            // of 4 pairs, .875.
            sum += ratings[a] > ratings[n] ? 1 : ratings[a] == ratings[n] ? 0.5 : 0;
            ++pairs;
        }
    return sum / pairs;
}

// DeLong's covariance from placement values counted pair by pair.
std::vector<double> bruteDeLong(const ReaderStudy& s) {
    // k areas, one per test and reader, indexed x = test × readers + reader. The analysis's
    // covariance matrix is compared in this same row-major order.
    const std::size_t k = s.tests.size() * s.readers.size(), n0 = s.nNormal, n1 = s.nAbnormal();
    std::vector<std::vector<double>> v10(k), v01(k);
    std::vector<double> area(k);
    for (std::size_t x = 0; x < k; ++x) {
        const auto ratings = s.ratingsOf(x / s.readers.size(), x % s.readers.size());
        const auto psi = [&](std::size_t a, std::size_t n) {
            return ratings[a] > ratings[n] ? 1.0 : ratings[a] == ratings[n] ? 0.5 : 0.0;
        };
        for (std::size_t a = n0; a < n0 + n1; ++a) {
            double sum = 0;
            for (std::size_t n = 0; n < n0; ++n)
                sum += psi(a, n);
            // Each abnormal case's share of normal cases beaten, and below each normal case's
            // share of abnormal cases above it. Each set of placement values averages to the area.
            v10[x].push_back(sum / static_cast<double>(n0));
        }
        for (std::size_t n = 0; n < n0; ++n) {
            double sum = 0;
            for (std::size_t a = n0; a < n0 + n1; ++a)
                sum += psi(a, n);
            v01[x].push_back(sum / static_cast<double>(n1));
        }
        area[x] = bruteArea(s, x / s.readers.size(), x % s.readers.size());
    }
    std::vector<double> c(k * k);
    for (std::size_t x = 0; x < k; ++x)
        for (std::size_t y = 0; y < k; ++y) {
            double s10 = 0, s01 = 0;
            for (std::size_t a = 0; a < n1; ++a)
                s10 += (v10[x][a] - area[x]) * (v10[y][a] - area[y]);
            for (std::size_t n = 0; n < n0; ++n)
                s01 += (v01[x][n] - area[x]) * (v01[y][n] - area[y]);
            // DeLong's covariance: the sample covariance of the abnormal placements over n1, plus
            // that of the normal placements over n0, each sample covariance dividing by its count
            // minus one.
            c[x * k + y] =
                s10 / static_cast<double>((n1 - 1) * n1) + s01 / static_cast<double>((n0 - 1) * n0);
        }
    return c;
}

// The jackknife as it is defined: every case left out in turn, every area computed again.
std::vector<double> bruteJackknife(const ReaderStudy& s) {
    // Jackknife over all n cases, normal and abnormal alike. Each left-out case gives k areas.
    const std::size_t k = s.tests.size() * s.readers.size(), n = s.cases.size();
    std::vector<std::vector<double>> without(n, std::vector<double>(k));
    std::vector<double> mean(k, 0.0);
    for (std::size_t c = 0; c < n; ++c)
        for (std::size_t x = 0; x < k; ++x) {
            without[c][x] = bruteArea(s, x / s.readers.size(), x % s.readers.size(), c);
            mean[x] += without[c][x] / static_cast<double>(n);
        }
    std::vector<double> cov(k * k, 0.0);
    for (std::size_t x = 0; x < k; ++x)
        for (std::size_t y = 0; y < k; ++y) {
            for (std::size_t c = 0; c < n; ++c)
                cov[x * k + y] += (without[c][x] - mean[x]) * (without[c][y] - mean[y]);
            // The jackknife scaling (n - 1)/n times the sum of cross products, not the sample
            // covariance's 1/(n - 1).
            cov[x * k + y] *= static_cast<double>(n - 1) / static_cast<double>(n);
        }
    return cov;
}

// A random study on a 5-point scale, where ties are many, and with a continuous score.
ReaderStudy randomStudy(int tests, int readers, int normal, int abnormal, unsigned seed,
                        bool fivePoint) {
    // A shared effect per case correlates the areas of different tests and readers, so the
    // off-diagonal covariances are not zero. Abnormal cases shift by 1 + .3 × test, test index 1
    // adds .2 × reader, and each rating gets its own noise. The noise is drawn in the case, test,
    // reader order of studyText, so the seed fixes every rating.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise;
    std::vector<double> caseEffect(static_cast<std::size_t>(normal + abnormal));
    for (double& e : caseEffect)
        e = noise(random);
    const std::string text =
        studyText(tests, readers, normal, normal + abnormal, [&](int t, int r, int c) {
            const double latent = (c >= normal ? 1.0 + 0.3 * t : 0.0) + caseEffect[c] +
                                  0.2 * r * (t == 1) + 0.8 * noise(random);
            // Five-point: shifted by 2.5, rounded and clamped to 1..5, which gives many ties.
            // Continuous: rounded to three decimals.
            return fivePoint ? std::clamp(std::round(latent + 2.5), 1.0, 5.0)
                             : std::round(latent * 1000) / 1000;
        });
    StudyFile read = readText(text);
    if (!read.study) throw std::runtime_error(read.problem);
    return std::move(*read.study);
}

// Five designs, including a single reader and the smallest study of two normal and two abnormal
// cases. The seed advances for each design, so each study differs.
TEST(ReaderStudy, AreasAndCovariancesAgreeWithBruteForce) {
    struct Case {
        int tests, readers, normal, abnormal;
        bool fivePoint;
    };
    const Case cases[] = {{2, 3, 7, 5, true},
                          {3, 4, 6, 9, true},
                          {3, 1, 8, 6, false},
                          {4, 2, 2, 2, true},
                          {2, 5, 12, 10, false}};
    unsigned seed = 1;
    for (const Case& c : cases) {
        const ReaderStudy s =
            randomStudy(c.tests, c.readers, c.normal, c.abnormal, seed++, c.fivePoint);
        const ReaderStudyAnalysis delong = analyseReaderStudy(s, StudyCovariance::DeLong);
        const ReaderStudyAnalysis jack = analyseReaderStudy(s, StudyCovariance::Jackknife);
        const std::vector<double> bruteD = bruteDeLong(s), bruteJ = bruteJackknife(s);
        for (std::size_t i = 0; i < s.tests.size(); ++i)
            for (std::size_t j = 0; j < s.readers.size(); ++j)
                EXPECT_NEAR(delong.aucOf(i, j), bruteArea(s, i, j), 1e-14);
        for (std::size_t x = 0; x < bruteD.size(); ++x) {
            // The flat k × k matrix, compared entry by entry.
            EXPECT_NEAR(delong.covarianceMatrix[x], bruteD[x], 1e-14) << "DeLong, study " << seed;
            EXPECT_NEAR(jack.covarianceMatrix[x], bruteJ[x], 1e-14) << "jackknife, study " << seed;
        }
    }
}

// The analysis of variance worked again from the areas and the covariance matrix alone, by the
// published formulas written out for this test.
TEST(ReaderStudy, AnalysisOfVarianceAgreesWithItsFormulas) {
    // 3 tests, 4 readers, 9 normal and 8 abnormal cases, seed 7, five-point ratings.
    const ReaderStudy s = randomStudy(3, 4, 9, 8, 7, true);
    const ReaderStudyAnalysis a = analyseReaderStudy(s, StudyCovariance::Jackknife);
    const std::vector<double> c = bruteJackknife(s);
    const int t = 3, r = 4, k = t * r;
    double var = 0, cov1 = 0, cov2 = 0, cov3 = 0;
    // Averages of the covariance entries by kind. var takes the diagonal, k entries. cov1 takes
    // the same reader with another test, k(t - 1). cov2 takes the same test with another reader,
    // k(r - 1). cov3 takes the rest, k(t - 1)(r - 1). With t = 3 and r = 4 that is 12 + 24 + 36 +
    // 72 = 144 = k².
    for (int x = 0; x < k; ++x)
        for (int y = 0; y < k; ++y) {
            const bool sameTest = x / r == y / r, sameReader = x % r == y % r;
            const double value = c[static_cast<std::size_t>(x * k + y)];
            if (sameTest && sameReader) var += value / k;
            if (!sameTest && sameReader) cov1 += value / (k * (t - 1));
            if (sameTest && !sameReader) cov2 += value / (k * (r - 1));
            if (!sameTest && !sameReader) cov3 += value / (k * (t - 1) * (r - 1));
        }
    // The arrays are sized for this test's t = 3 and r = 4.
    double theta[3][4], grand = 0, testMean[3] = {}, readerMean[4] = {};
    for (int i = 0; i < t; ++i)
        for (int j = 0; j < r; ++j) {
            theta[i][j] = bruteArea(s, static_cast<std::size_t>(i), static_cast<std::size_t>(j));
            testMean[i] += theta[i][j] / r;
            readerMean[j] += theta[i][j] / t;
            grand += theta[i][j] / k;
        }
    double msT = 0, msTR = 0;
    for (int i = 0; i < t; ++i) {
        // msT = r Σ (test mean - grand mean)² / (t - 1). msTR is the test-by-reader interaction on
        // (t - 1)(r - 1) = 6 degrees of freedom.
        msT += r * (testMean[i] - grand) * (testMean[i] - grand) / (t - 1);
        for (int j = 0; j < r; ++j) {
            const double e = theta[i][j] - testMean[i] - readerMean[j] + grand;
            msTR += e * e / ((t - 1) * (r - 1));
        }
    }
    const VarianceComponents& v = a.components;
    EXPECT_NEAR(v.var, var, 1e-15);
    EXPECT_NEAR(v.cov1, cov1, 1e-15);
    EXPECT_NEAR(*v.cov2, cov2, 1e-15);
    EXPECT_NEAR(*v.cov3, cov3, 1e-15);
    EXPECT_NEAR(v.msT, msT, 1e-15);
    EXPECT_NEAR(*v.msTR, msTR, 1e-15);
    const double denominator = msTR + r * std::max(cov2 - cov3, 0.0);
    EXPECT_NEAR(*a.randomReaders->f, msT / denominator, 1e-10);
    // df2 = denominator² / (msTR² / 6), the 6 being (t - 1)(r - 1).
    EXPECT_NEAR(*a.randomReaders->df2, denominator * denominator / (msTR * msTR / 6), 1e-8);
    EXPECT_EQ(a.randomReaders->pairs.size(), 3u);
    // Three tests give t - 1 = 2 numerator degrees of freedom and three pairs.
    EXPECT_EQ(a.randomReaders->df1, 2);
    // Fixed readers: chi-square = (t - 1) msT / (var - cov1 + (r - 1) max(cov2 - cov3, 0)), here
    // with t - 1 = 2. Every pair shares the SE sqrt(2 · fixed / r).
    const double fixed = var - cov1 + (r - 1) * std::max(cov2 - cov3, 0.0);
    EXPECT_NEAR(*a.fixedReaders->chiSquare, 2 * msT / fixed, 1e-10);
    EXPECT_EQ(a.fixedReaders->df, 2);
    for (const TestPair& pair : a.fixedReaders->pairs)
        EXPECT_NEAR(pair.se, std::sqrt(2 * fixed / r), 1e-15);
}

// One reader with three tests: DeLong's chi-square of the two contrasts, worked here with the
// inverse of their 2 x 2 covariance; each pair is the paired comparison of two score columns.
TEST(ReaderStudy, OneReaderComparesThreeTestsByDeLong) {
    // One reader, three tests, continuous ratings, seed 3. With one reader there are no random or
    // fixed reader tests and no components that need several readers.
    const ReaderStudy s = randomStudy(3, 1, 11, 9, 3, false);
    const ReaderStudyAnalysis a = analyseReaderStudy(s, StudyCovariance::DeLong);
    EXPECT_FALSE(a.randomReaders);
    EXPECT_FALSE(a.fixedReaders);
    EXPECT_FALSE(a.components.cov2);
    EXPECT_FALSE(a.components.msTR);
    ASSERT_TRUE(a.oneReader);
    const std::vector<double> c = bruteDeLong(s);
    const auto cov = [&](int i, int k) { return c[static_cast<std::size_t>(i * 3 + k)]; };
    // The contrasts d1 = A0 - A1 and d2 = A1 - A2. Their variances come from Var(Ai - Aj) = Cii +
    // Cjj - 2Cij, and their covariance from C01 - C02 - C11 + C12.
    const double d1 = bruteArea(s, 0, 0) - bruteArea(s, 1, 0);
    const double d2 = bruteArea(s, 1, 0) - bruteArea(s, 2, 0);
    const double m11 = cov(0, 0) + cov(1, 1) - 2 * cov(0, 1);
    const double m22 = cov(1, 1) + cov(2, 2) - 2 * cov(1, 2);
    const double m12 = cov(0, 1) - cov(0, 2) - cov(1, 1) + cov(1, 2);
    const double det = m11 * m22 - m12 * m12;
    // d' M⁻¹ d written out with the 2 × 2 inverse [m22, -m12; -m12, m11] / det.
    const double chi = (d1 * d1 * m22 - 2 * d1 * d2 * m12 + d2 * d2 * m11) / det;
    EXPECT_NEAR(*a.oneReader->chiSquare, chi, 1e-9);
    EXPECT_EQ(a.oneReader->df, 2);
    // A chi-square on 2 degrees of freedom has the survival function exp(-x/2).
    EXPECT_NEAR(*a.oneReader->p, std::exp(-chi / 2), 1e-12); // chi-square on 2 df

    ASSERT_EQ(a.oneReader->pairs.size(), 3u);
    // Splits each test's ratings by position into the normal cases first and then the abnormal
    // cases.
    std::vector<std::vector<double>> normal(3), abnormal(3);
    for (std::size_t t = 0; t < 3; ++t)
        for (std::size_t k = 0; k < s.cases.size(); ++k)
            (k < s.nNormal ? normal : abnormal)[t].push_back(s.ratingsOf(t, 0)[k]);
    std::vector<double> p;
    for (const TestPair& pair : a.oneReader->pairs) {
        // Each pair must match the paired comparison of the two score columns on the same cases.
        // It is a z test, so no df.
        const auto paired = comparePaired({normal[pair.first], abnormal[pair.first]},
                                          {normal[pair.second], abnormal[pair.second]});
        EXPECT_NEAR(pair.difference, paired->difference, 1e-14);
        EXPECT_NEAR(pair.se, *paired->seDifference, 1e-14);
        EXPECT_NEAR(*pair.statistic, *paired->z, 1e-12);
        EXPECT_FALSE(pair.df);
        p.push_back(*pair.p);
    }
    // Holm: the smallest p times 3, the next times 2, the largest as it is, never decreasing.
    std::vector<double> sorted = p;
    std::sort(sorted.begin(), sorted.end());
    // Holm step-down: multipliers 3, 2, 1 on the sorted p, a running maximum, capped at 1.
    const double expected[3] = {std::min(1.0, 3 * sorted[0]),
                                std::min(1.0, std::max(3 * sorted[0], 2 * sorted[1])),
                                std::min(1.0, std::max({3 * sorted[0], 2 * sorted[1], sorted[2]}))};
    for (std::size_t k = 0; k < 3; ++k) {
        // An equal p takes the first of its ranks. The running maximum makes that rank's expected
        // value equal to the later one's.
        const auto rank = static_cast<std::size_t>(std::find(sorted.begin(), sorted.end(), p[k]) -
                                                   sorted.begin());
        EXPECT_NEAR(*a.oneReader->pairs[k].pHolm, expected[rank], 1e-15);
    }
}

// Each distinct rating is a point; the pooled curve takes every reader's ratings as one sample.
TEST(ReaderStudy, CurvesOfOneReaderAndOfAllPooled) {
    // Test 0 takes the small tables, 3 normal and 2 abnormal cases per reader. Test 1 rates each
    // case by its index.
    const std::string text = studyText(2, 2, 3, 5, [](int t, int r, int c) {
        const int normal[2][3] = {{1, 2, 2}, {1, 1, 3}}, abnormal[2][2] = {{2, 3}, {3, 3}};
        return t == 0 ? (c < 3 ? normal[r][c] : abnormal[r][c - 3]) : c;
    });
    const StudyFile read = readText(text);
    ASSERT_TRUE(read.study) << read.problem;
    const auto points = [](const std::vector<RocPoint>& curve) {
        std::vector<std::pair<double, double>> out;
        for (const RocPoint& p : curve)
            out.emplace_back(p.fpr, p.tpr);
        return out;
    };
    using Points = std::vector<std::pair<double, double>>;
    // One point per distinct rating, strictest first. Reader 0 has normal {1, 2, 2} and abnormal
    // {2, 3}. At 3 or more: fpr 0, tpr 1/2. At 2 or more: fpr 2/3, tpr 1. Reader 1 has normal {1,
    // 1, 3} and abnormal {3, 3}: at 3 or more, fpr 1/3 and tpr 1.
    EXPECT_EQ(points(studyCurve(*read.study, 0, 0)),
              (Points{{0, 0}, {0, 0.5}, {2 / 3.0, 1}, {1, 1}}));
    EXPECT_EQ(points(studyCurve(*read.study, 0, 1)), (Points{{0, 0}, {1 / 3.0, 1}, {1, 1}}));
    // Pooled: normal 1, 2, 2, 1, 1, 3 and abnormal 2, 3, 3, 3.
    EXPECT_EQ(points(studyCurve(*read.study, 0)),
              (Points{{0, 0}, {1 / 6.0, 0.75}, {0.5, 1}, {1, 1}}));
}

TEST(ReaderStudy, HolmAdjustment) {
    // Sorted .01, .03, .04, .5 times 4, 3, 2, 1 give .04, .09, .08, .5. The running maximum makes
    // them .04, .09, .09, .5, returned in the input order.
    const std::vector<double> adjusted = holmAdjusted({0.01, 0.04, 0.03, 0.5});
    const std::vector<double> expected = {0.04, 0.09, 0.09, 0.5};
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(adjusted[k], expected[k], 1e-15);
}

// Two tests that read every case alike differ by nothing and have no test of a difference;
// their contrast adds no degree of freedom.
TEST(ReaderStudy, IdenticalTestsHaveNoTestOfTheirDifference) {
    // Tests 0 and 1 both rate case c as 3c mod 5 and test 2 as 7c mod 5. Their contrast is zero,
    // so the chi-square keeps one degree of freedom and the first pair has SE 0 and no p.
    const std::string text = studyText(
        3, 1, 5, 11, [](int t, int, int c) { return t == 2 ? (c * 7) % 5 : (c * 3) % 5; });
    const StudyFile read = readText(text);
    ASSERT_TRUE(read.study) << read.problem;
    const ReaderStudyAnalysis a = analyseReaderStudy(*read.study);
    ASSERT_TRUE(a.oneReader);
    EXPECT_EQ(a.oneReader->df, 1);
    EXPECT_EQ(a.oneReader->pairs[0].se, 0);
    EXPECT_FALSE(a.oneReader->pairs[0].p);
    EXPECT_TRUE(a.oneReader->pairs[1].p);
}

// --- Reading -------------------------------------------------------------------------------------

TEST(ReaderStudy, FindsAndTakesColumns) {
    // Three ways to name the columns: the header names the reader knows, five column numbers with
    // no header line, or the request's own names.
    struct Case {
        const char* what;
        std::string text;
        StudyRequest request;
    };
    // Semicolons split the fields, so "2,5" is a decimal comma. Cases first appear as x, y, z, w;
    // the study lists normal cases first, giving x, z, y, w.
    const std::string body = "1;A;x;0;1\n1;A;y;1;3\n1;B;x;0;2\n1;B;y;1;2,5\n2;A;x;0;1\n"
                             "2;A;y;1;4\n2;B;x;0;1\n2;B;y;1;5\n1;A;z;0;2\n1;B;z;0;1\n2;A;z;0;1\n"
                             "2;B;z;0;3\n1;A;w;1;5\n1;B;w;1;4\n2;A;w;1;2\n2;B;w;1;3\n";
    StudyRequest byNumber;
    byNumber.columns = {"1", "2", "3", "4", "5"};
    StudyRequest byName;
    byName.columns = {"Who", "How", "Patient", "Disease", "Value"};
    const Case cases[] = {
        {"exact names", "Reader;Modality;Case;Status;Score\n" + body, {}},
        {"given by number, no header", body, byNumber},
        {"given by name", "Who;How;Patient;Disease;Value\n" + body, byName},
    };
    for (const Case& c : cases) {
        const StudyFile read = readText(c.text, c.request);
        ASSERT_TRUE(read.study) << c.what << ": " << read.problem;
        EXPECT_EQ(read.study->tests, (std::vector<std::string>{"A", "B"})) << c.what;
        EXPECT_EQ(read.study->readers, (std::vector<std::string>{"1", "2"})) << c.what;
        EXPECT_EQ(read.study->cases, (std::vector<std::string>{"x", "z", "y", "w"})) << c.what;
        // Reader 1 with test B: x 2, z 1, then the abnormal y 2.5 (a decimal comma), w 4.
        const auto ratings = read.study->ratingsOf(1, 0);
        EXPECT_EQ(std::vector<double>(ratings.begin(), ratings.end()),
                  (std::vector<double>{2, 1, 2.5, 4}))
            << c.what;
    }
}

TEST(ReaderStudy, ListsNumberedReadersInNumericOrder) {
    // Readers 1 to 11 are ordered as numbers, so "2" comes second and "11" last, not right after
    // "1" as in text order.
    const std::string text = studyText(2, 11, 2, 4, [](int t, int r, int c) { return t + r + c; });
    const StudyFile read = readText(text);
    ASSERT_TRUE(read.study) << read.problem;
    EXPECT_EQ(read.study->readers.back(), "11");
    EXPECT_EQ(read.study->readers[1], "2");
    // Reader 10's ratings went with its name.
    EXPECT_EQ(read.study->ratingsOf(0, 9)[0], 9);
}

TEST(ReaderStudy, RefusesWhatIsNoFullyCrossedStudy) {
    const std::string header = "reader,test,case,truth,rating\n";
    const std::string full = studyText(2, 2, 2, 4, [](int t, int r, int c) { return t + r + c; });
    const std::string dataLines = full.substr(header.size());
    struct Case {
        const char* what;
        std::string text;
        StudyFile::Outcome outcome;
        std::string problem;
    };
    const Case cases[] = {
        {"a missing reading", full.substr(0, full.rfind("2,2,c4")), StudyFile::Outcome::Refused,
         "the design is not fully crossed (every reader rates every case with every test): 1 "
         "reading is missing: reader \"2\", test \"2\", case \"c4\""},
        {"a repeated reading", full + "1,1,c2,0,4\n", StudyFile::Outcome::Refused,
         "1 reading is given more than once: reader \"1\", test \"1\", case \"c2\" (lines 6 and "
         "18)"},
        {"a case whose truth changes", full + "3,1,c1,1,2\n", StudyFile::Outcome::Refused,
         "the truth of 1 case differs between its lines: case \"c1\" is \"0\" on line 2 and \"1\" "
         "on line 18"},
        {"one test", header + "1,1,a,0,1\n1,1,b,0,2\n1,1,c,1,3\n1,1,d,1,4\n",
         StudyFile::Outcome::Refused,
         "the file holds one test (\"1\"); a reader study compares two or more on the same cases"},
        {"one abnormal case",
         header + "1,1,a,0,1\n1,1,b,0,2\n1,1,c,1,3\n1,2,a,0,1\n1,2,b,0,2\n1,2,c,1,3\n",
         StudyFile::Outcome::Refused,
         "a study needs at least two normal and two abnormal cases; this one has 2 normal and 1 "
         "abnormal"},
        {"a rating that is no number", full + "3,1,c9,0,high\n", StudyFile::Outcome::Refused,
         "1 line holds no reading that can be used: line 18: the rating \"high\" is not a number"},
        {"no rating", full + "3,1,c9,0\n", StudyFile::Outcome::Refused,
         "1 line holds no reading that can be used: line 18: no rating"},
        // Else read as 0 with the 5 dropped, and the study analysed as if nothing were wrong.
        {"a decimal comma not in quotes", header + "1,1,c1,0,0,5\n" + dataLines.substr(11),
         StudyFile::Outcome::Refused,
         "has 6 fields on line 2 (\"1,1,c1,0,0,5\"), more than the 5 columns its header "
         "names; a value holding a comma, a decimal comma too, must be in quotes"},
        {"a column missing", "reader,test,patient,truth,rating\n" + dataLines,
         StudyFile::Outcome::Undecided,
         "no column is named \"case\" (the columns: \"reader\", \"test\", \"patient\", "
         "\"truth\", \"rating\")"},
        {"no header", dataLines, StudyFile::Outcome::Undecided,
         "no column is named \"reader\"; no column is named \"test\", \"treatment\" or "
         "\"modality\"; no column is named \"case\"; no column is named \"truth\" or "
         "\"status\"; no column is named \"rating\" or \"score\" (the file has no header line "
         "naming its columns)"},
        {"three truths", full + "3,1,c9,2,1\n", StudyFile::Outcome::Refused,
         "the truth column \"truth\" holds more than two values (\"0\", \"1\", \"2\", ...); a "
         "truth is one of two"},
        {"an unknown coding", header + "1,1,a,no,1\n1,1,b,no,2\n1,1,c,sure,3\n1,1,d,sure,4\n",
         StudyFile::Outcome::Undecided,
         "the truth column \"truth\" holds \"no\" and \"sure\": which marks the abnormal cases "
         "cannot be told"},
        {"not text", std::string("reader\0test", 11), StudyFile::Outcome::Unreadable,
         "holds NUL bytes, so it is not a text file"},
    };
    // Each case must give no study, the stated outcome and exactly this message.
    for (const Case& c : cases) {
        const StudyFile read = readText(c.text);
        EXPECT_FALSE(read.study) << c.what;
        EXPECT_EQ(read.outcome, c.outcome) << c.what;
        EXPECT_EQ(read.problem, c.problem) << c.what;
    }
}

TEST(ReaderStudy, SettlesTheDecimalMarkOfTheRatingsFromTheWholeColumn) {
    // Two tests, two readers, cases c1 and c2 normal, c3 and c4 abnormal: the ratings in the
    // order a study keeps them, repeated as far as needed.
    const auto written = [](char separator, const std::vector<std::string>& ratings) {
        const std::string sep(1, separator);
        std::string text =
            "reader" + sep + "test" + sep + "case" + sep + "truth" + sep + "rating\n";
        std::size_t k = 0;
        for (int t = 1; t <= 2; ++t)
            for (int r = 1; r <= 2; ++r)
                for (int c = 1; c <= 4; ++c)
                    text += std::to_string(r) + sep + std::to_string(t) + sep + "c" +
                            std::to_string(c) + sep + (c <= 2 ? "0" : "1") + sep +
                            ratings[k++ % ratings.size()] + "\n";
        return text;
    };
    struct Case {
        const char* what;
        std::string text;
        std::vector<double> ratings;
    };
    // The tab case's values hold both marks, which settles the column as comma-decimal with point
    // groups, so "3" reads 3.
    const Case cases[] = {
        {"decimal points split by semicolons",
         written(';', {"1.5", "2.25", "3", "4.75"}),
         {1.5, 2.25, 3, 4.75}},
        {"decimal commas in quotes split by commas",
         written(',', {"\"0,5\"", "\"1,25\"", "2", "3"}),
         {0.5, 1.25, 2, 3}},
        {"grouped thousands split by tabs",
         written('\t', {"1.200,5", "950,25", "2.000,75", "3"}),
         {1200.5, 950.25, 2000.75, 3}},
    };
    for (const Case& c : cases) {
        const StudyFile read = readText(c.text);
        ASSERT_TRUE(read.study) << c.what << ": " << read.problem;
        const auto ratings = read.study->ratingsOf(0, 0);
        EXPECT_EQ(std::vector<double>(ratings.begin(), ratings.end()), c.ratings) << c.what;
    }

    // "1,250" is 1250 or 1.25, and nothing in the column tells which: it is asked, not guessed.
    const std::string twoWays = written(',', {"\"1,250\"", "\"2,500\"", "\"3,750\"", "\"4,125\""});
    const StudyFile asked = readText(twoWays);
    EXPECT_FALSE(asked.study);
    EXPECT_EQ(asked.outcome, StudyFile::Outcome::Undecided);
    EXPECT_TRUE(asked.decimalUndecided);
    const std::string named = "the rating column \"rating\" can be read two ways: \"1,250\" "
                              "(line 2) reads 1250 with a decimal point, 1.25 with a decimal "
                              "comma; ";
    // Only the start of the message is fixed.
    EXPECT_EQ(asked.problem.substr(0, named.size()), named);
    StudyRequest comma;
    comma.decimal = DecimalMark::Comma;
    const StudyFile given = readText(twoWays, comma);
    ASSERT_TRUE(given.study) << given.problem;
    // Test B, reader 2, case c4 is the 16th line, the fourth value again, so "4,125" reads 4.125.
    EXPECT_EQ(given.study->ratingsOf(1, 1)[3], 4.125);
}

TEST(ReaderStudy, NamesOnlyTheFirstFewFaults) {
    // Reader 3 rated nothing with test 2: seven readings missing, five named.
    std::string text = studyText(2, 3, 3, 7, [](int, int, int c) { return c; });
    std::string kept;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("3,2,", 0) != 0) kept += line + "\n";
    const StudyFile read = readText(kept);
    EXPECT_EQ(read.problem,
              "the design is not fully crossed (every reader rates every case with every test): 7 "
              "readings are missing: reader \"3\", test \"2\", case \"c1\"; reader \"3\", test "
              "\"2\", case \"c2\"; reader \"3\", test \"2\", case \"c3\"; reader \"3\", test "
              "\"2\", case \"c4\"; reader \"3\", test \"2\", case \"c5\"; ...");
}

TEST(ReaderStudy, AsksForTheCodingAndTakesItWhenGiven) {
    const std::string text = "reader,test,case,truth,rating\n1,1,a,no,1\n1,1,b,no,2\n"
                             "1,1,c,sure,3\n1,1,d,sure,4\n1,2,a,no,2\n1,2,b,no,1\n1,2,c,sure,"
                             "4\n1,2,d,sure,3\n";
    const StudyFile asked = readText(text);
    // With an unknown coding the reader reports the two truth values found, so a caller can ask
    // which one is abnormal.
    EXPECT_TRUE(asked.codingUndecided);
    EXPECT_EQ(asked.statusValues, (std::vector<std::string>{"no", "sure"}));
    StudyRequest request;
    // Naming the abnormal value settles the coding. A value the column does not hold is refused
    // with this message.
    request.abnormal = "sure";
    const StudyFile read = readText(text, request);
    ASSERT_TRUE(read.study) << read.problem;
    EXPECT_EQ(read.study->cases, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(read.study->nNormal, 2u);
    request.abnormal = "yes";
    EXPECT_EQ(readText(text, request).problem,
              "the truth column \"truth\" holds \"no\" and \"sure\", not \"yes\"");
}

TEST(ReaderStudy, TellsAStudyByItsHeader) {
    // Recognised by header names in any order, with semicolons or CRLF line endings. A category
    // table, a table of score columns and empty text are not studies.
    EXPECT_TRUE(looksLikeReaderStudy("Reader;Modality;Case;Truth;Rating\r\n1;A;x;0;1"));
    EXPECT_TRUE(looksLikeReaderStudy("case,treatment,reader,truth,score\n1,1,1,0,"));
    EXPECT_FALSE(looksLikeReaderStudy("category,normal,abnormal\n1,33,3\n"));
    EXPECT_FALSE(looksLikeReaderStudy("status,test_a,test_b\n0,1,2\n"));
    EXPECT_FALSE(looksLikeReaderStudy(""));
}

TEST(ReaderStudy, ScoreColumnsBecomeTestsOfOneReader) {
    ScoreCases cases;
    // Two score columns, each given as normal scores and then abnormal ones, become two tests of
    // one reader. The false flag makes lower scores the more abnormal.
    cases.columns = {{{1, 2}, {3, 4}}, {{5, 6}, {1, 2}}};
    const ReaderStudy study = studyOfScoreColumns(cases, {"a", "b"}, false);
    EXPECT_EQ(study.readers.size(), 1u);
    EXPECT_EQ(study.nNormal, 2u);
    const ReaderStudyAnalysis a = analyseReaderStudy(study);
    // Lower scores are the more abnormal here: the first column ranks every case wrong, the
    // second every case right.
    EXPECT_EQ(a.auc, (std::vector<double>{0, 1}));
}

} // namespace
