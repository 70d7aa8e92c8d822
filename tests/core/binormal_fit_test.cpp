#include "core/binormal_fit.h"
#include "core/category_table.h"
#include "support/worked_examples.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dalvira::core;

namespace {

struct PublishedFit {
    const char* source;
    std::vector<std::int64_t> normal, abnormal;
    double a, b, az, seAz; // NaN where the source gives none
};

// Maximum-likelihood fits of the binormal model published for rating data.
const PublishedFit kPublished[] = {
    {"Dorfman and Alf style five-category example",
     {30, 19, 8, 2, 1},
     {5, 6, 5, 12, 22},
     1.3205,
     0.6075,
     0.8705,
     0.0379},
    {"Hanley and McNeil (1982) CT ratings, the second worked example",
     dalvira::test::numbers(dalvira::test::secondExample().normal),
     dalvira::test::numbers(dalvira::test::secondExample().abnormal), NAN, NAN, 0.9113, NAN},
};

TEST(BinormalFit, ReproducesPublishedFits) {
    for (const auto& p : kPublished) {
        SCOPED_TRACE(p.source);
        const BinormalResult result = fitBinormal(p.normal, p.abnormal);
        ASSERT_TRUE(result.fit) << result.error;
        if (!std::isnan(p.a)) {
            EXPECT_NEAR(result.fit->a, p.a, 0.00005);
        }
        if (!std::isnan(p.b)) {
            EXPECT_NEAR(result.fit->b, p.b, 0.00005);
        }
        EXPECT_NEAR(result.fit->az, p.az, 0.00005);
        if (!std::isnan(p.seAz)) {
            EXPECT_NEAR(result.fit->seAz, p.seAz, 0.00005);
        }
        for (std::size_t k = 1; k < result.fit->thresholds.size(); ++k)
            EXPECT_GT(result.fit->thresholds[k], result.fit->thresholds[k - 1]);
    }
}

TEST(BinormalFit, CategoriesEmptyInBothGroupsAreMergedAway) {
    const BinormalResult plain = fitBinormal({30, 19, 8, 2, 1}, {5, 6, 5, 12, 22});
    const BinormalResult gappy =
        fitBinormal({0, 30, 19, 0, 8, 2, 1, 0}, {0, 5, 6, 0, 5, 12, 22, 0});
    ASSERT_TRUE(plain.fit && gappy.fit);
    EXPECT_EQ(gappy.fit->categories, 5);
    EXPECT_NEAR(gappy.fit->az, plain.fit->az, 1e-9);
    EXPECT_NEAR(gappy.fit->seAz, plain.fit->seAz, 1e-9);
}

TEST(BinormalFit, SaysWhenThereIsNothingToFit) {
    const struct {
        const char* why;
        std::vector<std::int64_t> normal, abnormal;
    } cases[] = {
        {"two categories", {10, 2}, {3, 9}},
        {"perfect separation", {10, 5, 0, 0}, {0, 0, 4, 6}},
        {"no abnormal cases", {10, 5, 3}, {0, 0, 0}},
        {"everything empty", {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const BinormalResult result = fitBinormal(c.normal, c.abnormal);
        EXPECT_FALSE(result.fit) << c.why;
        EXPECT_FALSE(result.error.empty()) << c.why;
    }
}

TEST(BinormalFit, NormalQuantileInvertsTheDistribution) {
    for (double p : {1e-10, 0.001, 0.02425, 0.1, 0.5, 0.8, 0.97575, 0.999, 1 - 1e-10})
        EXPECT_NEAR(normalCdf(normalQuantile(p)), p, 1e-14 + 1e-12 * p) << p;
    EXPECT_EQ(normalQuantile(0.5), 0.0);
}

TEST(CategoryTable, MergesTheNeighboursWithFewestCases) {
    const CategoryCounts table{{6, 45, 172, 441}, {0, 3, 20, 51}};
    const CategoryCounts three = mergeCategories(table, 3);
    EXPECT_EQ(three.normal, (std::vector<std::int64_t>{51, 172, 441}));
    EXPECT_EQ(three.abnormal, (std::vector<std::int64_t>{3, 20, 51}));
    // A tie goes to the lower pair.
    const CategoryCounts tied = mergeCategories({{1, 1, 1, 1}, {1, 1, 1, 1}}, 3);
    EXPECT_EQ(tied.normal, (std::vector<std::int64_t>{2, 1, 1}));
    // Asking for more categories than there are changes nothing.
    EXPECT_EQ(mergeCategories(table, 10).normal, table.normal);
}

TEST(CategoryTable, TrapezoidalAreaIsCalculatesArea) {
    const auto& ct = dalvira::test::secondExample();
    EXPECT_NEAR(
        trapezoidalArea({dalvira::test::numbers(ct.normal), dalvira::test::numbers(ct.abnormal)}),
        0.89317, 0.000005);
    EXPECT_EQ(trapezoidalArea({{1, 2}, {0, 0}}), 0.0);
}

} // namespace
