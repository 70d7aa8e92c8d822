#pragma once

#include "core/input/reader_study.h"
#include "core/stats/analysis_report.h"
#include "core/stats/roc_curve.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The analysis of a reader study: every reader's empirical area with each test, the covariance
// of those areas over cases, and the tests of equal mean areas that generalise to other readers
// and cases (Obuchowski and Rockette's analysis of variance with Hillis's degrees of freedom),
// to other cases read by these readers, or, with one reader, DeLong's test of k correlated
// areas.
namespace dalvira::core {

// How the covariance of the areas over cases is estimated: from DeLong's placement values, or
// by the jackknife over cases (leaving each case out in turn, worked from the same placement
// values in closed form).
enum class StudyCovariance { DeLong, Jackknife };
std::string covarianceName(StudyCovariance method);  // "delong", "jackknife"
std::string covarianceLabel(StudyCovariance method); // "DeLong", "jackknife"

// The areas' covariance summarised by what the readers and tests share: Var the mean variance,
// Cov1 the mean covariance of one reader's areas with two tests, Cov2 of two readers with one
// test, Cov3 of two readers with two tests; and the mean squares of the areas for tests, for
// the test-by-reader interaction and for readers. With one reader Cov2, Cov3 and the mean
// squares with readers are not defined.
struct VarianceComponents {
    double var = 0;
    double cov1 = 0;
    std::optional<double> cov2;
    std::optional<double> cov3;
    double msT = 0;
    std::optional<double> msTR;
    std::optional<double> msR;
    // Cov1, Cov2 and Cov3 over Var; none where Var is 0 or the covariance not defined.
    std::optional<double> r1, r2, r3;
};

// One test against another: the difference of their mean areas (first less second), its SE,
// the statistic (t or z) and its p, and the 95% interval.
struct TestPair {
    std::size_t first = 0;
    std::size_t second = 0;
    double difference = 0;
    double se = 0;
    std::optional<double> statistic; // none where the SE is 0
    std::optional<double> df;        // t's degrees of freedom; none for z
    std::optional<double> p;
    std::optional<double> pHolm; // with one reader: adjusted over all the pairs (Holm)
    std::optional<Interval> ci95;
};

// One test's mean area over the readers, with its SE and interval as a test of its own would
// give them (only that test's areas and covariances).
struct TestMean {
    std::size_t test = 0;
    double auc = 0;
    double se = 0;
    std::optional<double> df;
    std::optional<Interval> ci95;
};

// Readers and cases both random: conclusions for readers like these and cases like these.
// F on t - 1 and Hillis's denominator degrees of freedom (infinite where MS(T*R) is 0: then
// read as a chi-square).
struct RandomReaders {
    std::optional<double> f;
    double df1 = 0;
    std::optional<double> df2;
    std::optional<double> p;
    std::vector<TestPair> pairs;
    std::vector<TestMean> tests;
};

// Readers fixed, cases random: conclusions for these readers only.
struct FixedReaders {
    std::optional<double> chiSquare;
    double df = 0;
    std::optional<double> p;
    std::vector<TestPair> pairs;
};

// One reader with k tests: DeLong's chi-square of k - 1 contrasts of the areas (fewer degrees
// of freedom where the contrasts' covariance is singular), and every pair with z and Holm's
// adjusted p.
struct OneReader {
    std::optional<double> chiSquare;
    double df = 0;
    std::optional<double> p;
    std::vector<TestPair> pairs;
};

struct ReaderStudyAnalysis {
    StudyCovariance covariance = StudyCovariance::DeLong;
    std::vector<std::string> tests;
    std::vector<std::string> readers;
    std::size_t nNormal = 0;
    std::size_t nAbnormal = 0;
    std::vector<double> auc;              // test by test, reader by reader within a test
    std::vector<double> testMeans;        // each test's mean area over the readers
    std::vector<double> covarianceMatrix; // of the areas in that order, row by row
    VarianceComponents components;
    // With two readers or more.
    std::optional<RandomReaders> randomReaders;
    std::optional<FixedReaders> fixedReaders;
    // With one reader.
    std::optional<OneReader> oneReader;

    double aucOf(std::size_t test, std::size_t reader) const {
        return auc[test * readers.size() + reader];
    }
    double covarianceOf(std::size_t a, std::size_t b) const {
        return covarianceMatrix[a * auc.size() + b];
    }
};

// The study's analysis. Needs two tests or more and two normal and two abnormal cases, as
// readReaderStudy makes sure. Higher ratings are the more abnormal.
ReaderStudyAnalysis analyseReaderStudy(const ReaderStudy& study,
                                       StudyCovariance method = StudyCovariance::DeLong);

// The empirical ROC curve of one reader's ratings with one test, or, without a reader, of all
// the readers' ratings with that test pooled as one sample: from (0, 0) through every distinct
// rating, the strictest first, to (1, 1).
std::vector<RocPoint> studyCurve(const ReaderStudy& study, std::size_t test,
                                 std::optional<std::size_t> reader = std::nullopt);

// Holm's step-down adjustment of p values for the family they form, in their order.
std::vector<double> holmAdjusted(const std::vector<double>& p);

} // namespace dalvira::core
