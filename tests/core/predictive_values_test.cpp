#include "core/stats/analysis_report.h"
#include "core/stats/predictive_values.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace dalvira::core;

namespace {

Accuracy rates(std::int64_t truePositive, std::int64_t nAbnormal, std::int64_t trueNegative,
               std::int64_t nNormal) {
    return accuracy(truePositive, nAbnormal, trueNegative, nNormal,
                    clopperPearson(truePositive, nAbnormal), clopperPearson(trueNegative, nNormal));
}

// A made-up population, counted: the test's rates from a study of 50 and 50 cases applied to
// 10,000 people of whom a stated share have the condition.
struct Population {
    std::int64_t truePositive, nAbnormal, trueNegative, nNormal; // the study
    std::int64_t people, ill;                                    // the population
};

TEST(PredictiveValues, AreBayesRuleCountedOnAPopulation) {
    const std::vector<Population> populations = {
        {40, 50, 45, 50, 10000, 500}, // 5%: 400 true and 950 false positives
        {40, 50, 45, 50, 10000, 5000},
        {15, 20, 72, 80, 1000, 200},
        {50, 50, 10, 50, 10000, 100},
    };
    for (const Population& p : populations) {
        const Accuracy a = rates(p.truePositive, p.nAbnormal, p.trueNegative, p.nNormal);
        const double prevalence = static_cast<double>(p.ill) / static_cast<double>(p.people);
        // Whole people: the study's rates give whole numbers in these populations.
        const std::int64_t healthy = p.people - p.ill;
        const std::int64_t truePositive = p.ill * p.truePositive / p.nAbnormal;
        const std::int64_t falseNegative = p.ill - truePositive;
        const std::int64_t trueNegative = healthy * p.trueNegative / p.nNormal;
        const std::int64_t falsePositive = healthy - trueNegative;
        const std::optional<PredictiveValues> v = predictiveValues(a, prevalence);
        ASSERT_TRUE(v && v->ppv && v->npv);
        EXPECT_DOUBLE_EQ(*v->ppv, static_cast<double>(truePositive) /
                                      static_cast<double>(truePositive + falsePositive));
        EXPECT_DOUBLE_EQ(*v->npv, static_cast<double>(trueNegative) /
                                      static_cast<double>(trueNegative + falseNegative));
    }
}

// The intervals are the extremes of each value over every pair of sensitivity and specificity
// within their exact intervals.
TEST(PredictiveValues, IntervalsSpanTheValuesOverTheExactIntervals) {
    for (const double prevalence : {0.01, 0.2, 0.5, 0.9}) {
        const Accuracy a = rates(17, 23, 31, 40);
        const std::optional<PredictiveValues> v = predictiveValues(a, prevalence);
        ASSERT_TRUE(v && v->ppvCi && v->npvCi);
        double ppvLow = 1, ppvHigh = 0, npvLow = 1, npvHigh = 0;
        constexpr int kSteps = 60;
        for (int i = 0; i <= kSteps; ++i)
            for (int j = 0; j <= kSteps; ++j) {
                const double se =
                    a.sensitivityCi.low + (a.sensitivityCi.high - a.sensitivityCi.low) * i / kSteps;
                const double sp =
                    a.specificityCi.low + (a.specificityCi.high - a.specificityCi.low) * j / kSteps;
                const double ppv = *positivePredictiveValue(se, sp, prevalence);
                const double npv = *negativePredictiveValue(se, sp, prevalence);
                ppvLow = std::min(ppvLow, ppv);
                ppvHigh = std::max(ppvHigh, ppv);
                npvLow = std::min(npvLow, npv);
                npvHigh = std::max(npvHigh, npv);
            }
        EXPECT_NEAR(v->ppvCi->low, ppvLow, 1e-12);
        EXPECT_NEAR(v->ppvCi->high, ppvHigh, 1e-12);
        EXPECT_NEAR(v->npvCi->low, npvLow, 1e-12);
        EXPECT_NEAR(v->npvCi->high, npvHigh, 1e-12);
        EXPECT_LE(v->ppvCi->low, *v->ppv);
        EXPECT_GE(v->npvCi->high, *v->npv);
    }
}

TEST(PredictiveValues, NoneWhereNoCaseWouldBeCalledPositiveOrNegative) {
    // Everyone negative: no PPV, and the NPV is one minus the prevalence.
    const std::optional<PredictiveValues> none = predictiveValues(rates(0, 10, 10, 10), 0.3);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->ppv);
    EXPECT_DOUBLE_EQ(none->npv.value(), 0.7);
    // Everyone positive: the PPV is the prevalence, no NPV.
    const std::optional<PredictiveValues> all = predictiveValues(rates(10, 10, 0, 10), 0.3);
    ASSERT_TRUE(all);
    EXPECT_DOUBLE_EQ(all->ppv.value(), 0.3);
    EXPECT_FALSE(all->npv);
    for (const double prevalence : {-0.1, 1.1})
        EXPECT_FALSE(predictiveValues(rates(5, 10, 5, 10), prevalence));
}

} // namespace
