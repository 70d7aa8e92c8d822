#include "core/stats/analysis_report.h"
#include "core/stats/bootstrap.h"
#include "core/stats/calculate.h"
#include "core/stats/score_analysis.h"
#include "support/worked_examples.h"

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
using Counts = std::vector<std::int64_t>;

// One test's scores of the paired example, split by the disease column.
ScoreAnalysis pairedExample(const std::string& test) {
    std::ifstream file(DALVIRA_PAIRED_SCORES_FILE);
    if (!file) throw std::runtime_error("cannot read " DALVIRA_PAIRED_SCORES_FILE);
    const auto cells = [](const std::string& line) {
        std::vector<std::string> out;
        std::istringstream in(line);
        for (std::string cell; std::getline(in, cell, ',');)
            out.push_back(cell);
        return out;
    };
    std::string line;
    std::getline(file, line);
    const std::vector<std::string> header = cells(line);
    const auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) -
                                        header.begin());
    };
    const std::size_t disease = column("disease"), score = column(test);
    Scores normal, abnormal;
    while (std::getline(file, line))
        if (!line.empty()) {
            const std::vector<std::string> row = cells(line);
            (row.at(disease) == "1" ? abnormal : normal).push_back(std::stod(row.at(score)));
        }
    return analyseScores(normal, abnormal).value();
}

// Binormal scores: normal cases N(0, 1), abnormal N(shift, 1), from a fixed seed.
ScoreAnalysis binormal(std::size_t nNormal, std::size_t nAbnormal, double shift,
                       std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> z;
    Scores normal(nNormal), abnormal(nAbnormal);
    for (double& x : normal)
        x = z(random);
    for (double& x : abnormal)
        x = z(random) + shift;
    return analyseScores(normal, abnormal).value();
}

// The cases behind counts by threshold, analysed afresh.
template <typename Counted> ScoreAnalysis reanalysed(const Counted& counts, bool higherIsAbnormal) {
    Scores normal, abnormal;
    for (std::size_t k = 0; k < counts.thresholds.size(); ++k) {
        normal.insert(normal.end(), static_cast<std::size_t>(counts.normal[k]),
                      counts.thresholds[k]);
        abnormal.insert(abnormal.end(), static_cast<std::size_t>(counts.abnormal[k]),
                        counts.thresholds[k]);
    }
    return analyseScores(normal, abnormal, higherIsAbnormal).value();
}

bool contains(Interval ci, double value) {
    return ci.low <= value && value <= ci.high;
}

void expectSame(const BootstrapResult& a, const BootstrapResult& b) {
    const auto same = [](const BootstrapEstimate& x, const BootstrapEstimate& y) {
        EXPECT_EQ(x.estimate, y.estimate);
        EXPECT_EQ(x.ci.low, y.ci.low);
        EXPECT_EQ(x.ci.high, y.ci.high);
    };
    same(a.area, b.area);
    same(a.sensitivityAtSpecificity, b.sensitivityAtSpecificity);
    same(a.specificityAtSensitivity, b.specificityAtSensitivity);
    ASSERT_EQ(a.bestThresholdCi.has_value(), b.bestThresholdCi.has_value());
    if (a.bestThresholdCi) {
        EXPECT_EQ(a.bestThresholdCi->low, b.bestThresholdCi->low);
        EXPECT_EQ(a.bestThresholdCi->high, b.bestThresholdCi->high);
    }
    EXPECT_EQ(a.replicatesWithoutBestThreshold, b.replicatesWithoutBestThreshold);
    ASSERT_EQ(a.partialArea.has_value(), b.partialArea.has_value());
    if (a.partialArea) {
        EXPECT_EQ(a.partialArea->ci->low, b.partialArea->ci->low);
        EXPECT_EQ(a.partialArea->ci->high, b.partialArea->ci->high);
    }
}

TEST(Bootstrap, EstimatesOfThePairedExampleAreTheAnalysisOwn) {
    const ScoreAnalysis a = pairedExample("test_a");
    BootstrapOptions options;
    options.partialArea = PartialAreaRange{PartialAreaFocus::Specificity, 0.8};
    const std::optional<BootstrapResult> b = bootstrap(thresholdCounts(a), options);
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->area.estimate, 0.8130210, 5e-8);
    EXPECT_NEAR(a.seDeLong.value(), 0.03935085, 5e-9);
    EXPECT_EQ(b->bestThreshold, a.bestThresholdYouden());
    EXPECT_EQ(b->sensitivityAtSpecificity.estimate,
              sensitivityAtSpecificity(a.normal, a.abnormal, 0.9).value());
    EXPECT_EQ(b->specificityAtSensitivity.estimate,
              specificityAtSensitivity(a.normal, a.abnormal, 0.9).value());
    EXPECT_TRUE(contains(b->area.ci, b->area.estimate));
    EXPECT_TRUE(contains(b->sensitivityAtSpecificity.ci, b->sensitivityAtSpecificity.estimate));
    EXPECT_TRUE(contains(b->specificityAtSensitivity.ci, b->specificityAtSensitivity.estimate));
    ASSERT_TRUE(b->bestThreshold && b->bestThresholdCi);
    EXPECT_TRUE(contains(*b->bestThresholdCi, *b->bestThreshold));
    // The limits of the best threshold are thresholds, not numbers between them.
    for (const double limit : {b->bestThresholdCi->low, b->bestThresholdCi->high})
        EXPECT_NE(std::find(a.thresholds.begin(), a.thresholds.end(), limit), a.thresholds.end());
    EXPECT_EQ(b->method, "percentile bootstrap, 2000 stratified replicates, seed 20261214");

    ASSERT_TRUE(b->partialArea && b->partialArea->ci && b->partialArea->standardisedCi);
    const PartialArea& p = *b->partialArea;
    EXPECT_EQ(p.area, partialArea(a.normal, a.abnormal, p.range)->area);
    EXPECT_TRUE(contains(*p.ci, p.area));
    EXPECT_EQ(p.standardisedCi->low, mcClishStandardised(p.ci->low, p.range));
    EXPECT_EQ(p.method, b->method);
}

// The generator, the draw of a case and the percentile are defined here to the bit, so these
// numbers are the same from every compiler and standard library; they change only if the
// resampling does.
TEST(Bootstrap, ThePairedExampleGivesTheSameNumbersEverywhere) {
    const std::optional<BootstrapResult> b = bootstrap(thresholdCounts(pairedExample("test_a")));
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->area.ci.low, 0.73208177637252081, 1e-12);
    EXPECT_NEAR(b->area.ci.high, 0.88517174475423965, 1e-12);
}

// On a few hundred cases the percentile interval of the area agrees with DeLong's.
TEST(Bootstrap, AreaIntervalAgreesWithDeLongOnBinormalData) {
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        const ScoreAnalysis a = binormal(300, 300, 1.0, seed);
        const std::optional<BootstrapResult> b = bootstrap(thresholdCounts(a));
        ASSERT_TRUE(b && a.ciDeLong);
        EXPECT_TRUE(contains(b->area.ci, a.area));
        EXPECT_NEAR(b->area.ci.low, a.ciDeLong->low, 0.01) << "seed " << seed;
        EXPECT_NEAR(b->area.ci.high, a.ciDeLong->high, 0.01) << "seed " << seed;
    }
}

TEST(Bootstrap, TheSameSeedGivesTheSameIntervalsOnAnyNumberOfThreads) {
    const ThresholdCounts counts = thresholdCounts(binormal(150, 100, 0.8, 11));
    BootstrapOptions options;
    options.replicates = 500;
    options.partialArea = PartialAreaRange{PartialAreaFocus::Sensitivity, 0.9};
    options.threads = 1;
    const std::optional<BootstrapResult> one = bootstrap(counts, options);
    ASSERT_TRUE(one);
    for (const unsigned threads : {2u, 3u, 8u}) {
        options.threads = threads;
        const std::optional<BootstrapResult> many = bootstrap(counts, options);
        ASSERT_TRUE(many);
        expectSame(*one, *many);
    }
    options.seed = 1;
    const std::optional<BootstrapResult> other = bootstrap(counts, options);
    ASSERT_TRUE(other);
    EXPECT_NE(other->area.ci.low, one->area.ci.low);
    EXPECT_EQ(other->method, "percentile bootstrap, 500 stratified replicates, seed 1");
}

// A replicate draws each group's cases from that group alone, as many as it holds, and only
// from thresholds where the group has cases; each threshold is drawn about as often as its
// share of the group.
TEST(Bootstrap, ReplicatesDrawEachGroupFromItself) {
    const ThresholdCounts counts{{1, 2, 3, 4}, {30, 0, 50, 20}, {0, 40, 10, 50}, false};
    std::vector<double> normalDrawn(4), abnormalDrawn(4);
    constexpr int kReplicates = 400;
    for (int r = 0; r < kReplicates; ++r) {
        const ThresholdCounts drawn = bootstrapReplicate(counts, 5, r);
        std::int64_t nN = 0, nA = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            nN += drawn.normal[k];
            nA += drawn.abnormal[k];
            if (counts.normal[k] == 0) {
                EXPECT_EQ(drawn.normal[k], 0);
            }
            if (counts.abnormal[k] == 0) {
                EXPECT_EQ(drawn.abnormal[k], 0);
            }
            normalDrawn[k] += static_cast<double>(drawn.normal[k]) / kReplicates;
            abnormalDrawn[k] += static_cast<double>(drawn.abnormal[k]) / kReplicates;
        }
        EXPECT_EQ(nN, 100);
        EXPECT_EQ(nA, 100);
    }
    // The mean of 400 replicates lies within about .25 of the count (SE about 0.25 at 50).
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(normalDrawn[k], static_cast<double>(counts.normal[k]), 1.2);
        EXPECT_NEAR(abnormalDrawn[k], static_cast<double>(counts.abnormal[k]), 1.2);
    }
}

// A replicate's statistics are what the analyses find on the cases it drew: in particular a
// score no case drew is no threshold, while a table's empty category still is a cut score.
TEST(Bootstrap, AReplicateIsAnalysedAsItsCasesWouldBe) {
    for (const bool higherIsAbnormal : {true, false}) {
        ScoreAnalysis a = binormal(40, 30, higherIsAbnormal ? 1.0 : -1.0, 4);
        if (!higherIsAbnormal) a = reanalysed(a, false);
        const ThresholdCounts counts = thresholdCounts(a);
        for (int r = 0; r < 20; ++r) {
            const ThresholdCounts drawn = bootstrapReplicate(counts, 9, r);
            const ScoreAnalysis again = reanalysed(drawn, higherIsAbnormal);
            BootstrapOptions once;
            once.replicates = 1;
            const std::optional<BootstrapResult> b = bootstrap(drawn, once);
            ASSERT_TRUE(b);
            EXPECT_EQ(b->area.estimate, again.area);
            EXPECT_EQ(b->bestThreshold, again.bestThresholdYouden()) << "replicate " << r;
        }
    }

    // Scores 1, 2, 3 with no case at 2: the best threshold is 3. A table whose middle category
    // is empty: cut scores 2 and 3 tie, and the table's rule takes the lower.
    ThresholdCounts gap{{1, 2, 3}, {4, 0, 0}, {0, 0, 4}, false};
    EXPECT_EQ(bootstrap(gap)->bestThreshold, 3.0);
    gap.emptyThresholdsStand = true;
    EXPECT_EQ(bootstrap(gap)->bestThreshold, 2.0);
}

TEST(Bootstrap, TablesUseTheirCutScoresAsThresholds) {
    CountTexts fields;
    const dalvira::test::WorkedExample& example = dalvira::test::secondExample();
    for (std::size_t k = 0; k < example.normal.size(); ++k) {
        fields.normal[k + 1] = example.normal[k];
        fields.abnormal[k + 1] = example.abnormal[k];
    }
    AnalysisState state;
    ASSERT_FALSE(calculate(state, fields).stopped);
    const AnalysisReport report = buildReport(state, "table");
    const ThresholdCounts counts = thresholdCounts(report);
    EXPECT_EQ(counts.thresholds.front(), 1.0);
    EXPECT_EQ(counts.thresholds.back(), static_cast<double>(report.table.categories()));
    const std::optional<BootstrapResult> b = bootstrap(counts);
    ASSERT_TRUE(b && b->bestThreshold && b->bestThresholdCi);
    EXPECT_EQ(b->area.estimate, report.area);
    EXPECT_EQ(*b->bestThreshold, report.bestCutYouden);
    for (const double limit : {b->bestThresholdCi->low, b->bestThresholdCi->high})
        EXPECT_EQ(limit, std::round(limit));
}

TEST(Bootstrap, ReportsProgressAndStopsWhenCancelled) {
    const ThresholdCounts counts = thresholdCounts(binormal(50, 50, 1.0, 8));
    BootstrapOptions options;
    options.replicates = 300;
    options.threads = 1; // so that every replicate is reported, in order
    std::vector<double> reported;
    options.progress = [&](double done) { reported.push_back(done); };
    ASSERT_TRUE(bootstrap(counts, options));
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_GT(reported.front(), 0.0);
    EXPECT_EQ(reported.back(), 1.0);

    std::atomic<bool> cancel{false};
    options.cancel = &cancel;
    reported.clear();
    options.progress = [&](double done) {
        reported.push_back(done);
        if (done > 0.1) cancel = true;
    };
    EXPECT_FALSE(bootstrap(counts, options));
    EXPECT_LT(reported.back(), 0.2);
    options.threads = 3; // the helpers stop too, and however far they got, the run gives none
    // Enough replicates that the reporting thread gets some before the helpers have done them
    // all, however the threads are scheduled on a busy machine.
    options.replicates = 20000;
    cancel = false;
    EXPECT_FALSE(bootstrap(counts, options));
    EXPECT_FALSE(bootstrap(counts, options)); // cancelled before it starts
}

TEST(Bootstrap, NoneWithoutSomethingToDraw) {
    const ThresholdCounts good{{1, 2}, {3, 1}, {1, 3}, false};
    ThresholdCounts noAbnormal = good;
    noAbnormal.abnormal = {0, 0};
    ThresholdCounts ragged = good;
    ragged.normal = {3};
    EXPECT_FALSE(bootstrap(noAbnormal));
    EXPECT_FALSE(bootstrap(ragged));
    const auto with = [](auto change) {
        BootstrapOptions options;
        options.replicates = 10;
        change(options);
        return options;
    };
    const std::vector<BootstrapOptions> wrong = {
        with([](BootstrapOptions& o) { o.replicates = 0; }),
        with([](BootstrapOptions& o) { o.specificity = 1.5; }),
        with([](BootstrapOptions& o) { o.sensitivity = -0.1; }),
        with([](BootstrapOptions& o) {
            o.partialArea = {PartialAreaFocus::Specificity, 1.0};
        }),
    };
    for (const BootstrapOptions& options : wrong)
        EXPECT_FALSE(bootstrap(good, options)) << &options - wrong.data();
    EXPECT_TRUE(bootstrap(good, with([](BootstrapOptions&) {})));
}

} // namespace

// The band holds the observed curve between its ends, is narrower with more cases, and comes
// from the same replicates as the intervals, so the same seed gives the same band.
TEST(Bootstrap, BandHoldsTheCurveAndNarrowsWithMoreCases) {
    BootstrapOptions options;
    options.replicates = 500;
    for (int k = 1; k < 20; ++k)
        options.bandFalsePositiveRates.push_back(k / 20.0);
    double widthSmall = 0, widthLarge = 0;
    for (const auto& [cases, width] : {std::pair{80, &widthSmall}, std::pair{800, &widthLarge}}) {
        const ScoreAnalysis a = binormal(cases, cases, 1.0, 5);
        const ThresholdCounts counts = thresholdCounts(a);
        const auto result = bootstrap(counts, options);
        ASSERT_TRUE(result);
        const CurveBand& band = result->band;
        ASSERT_EQ(band.fpr, options.bandFalsePositiveRates);
        for (std::size_t k = 0; k < band.fpr.size(); ++k) {
            const double observed =
                *sensitivityAtSpecificity(a.normal, a.abnormal, 1 - band.fpr[k]);
            EXPECT_LE(band.low[k], observed + 1e-12) << cases << " " << band.fpr[k];
            EXPECT_GE(band.high[k], observed - 1e-12) << cases << " " << band.fpr[k];
            *width += band.high[k] - band.low[k];
        }
        EXPECT_NE(band.method.find("pointwise percentile bootstrap"), std::string::npos);
        EXPECT_EQ(bootstrap(counts, options)->band.high, band.high);
    }
    // Ten times the cases: about a third of the width.
    EXPECT_LT(widthLarge, 0.5 * widthSmall);
}
