/*
 * Tests how score reports are written: which thresholds the text report shows, how many rows CSV
 * and JSON carry by default and when every threshold is requested, how infinite, undefined and
 * missing values are worded, and how a comparison of two areas reads in words and in JSON. Most
 * checks search the output text for exact fragments, so a change in spacing or number format
 * breaks them.
 */
#include "core/report/report_writers.h"
#include "core/report/score_report_format.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace dalvira::core;

namespace {

// The search resumes one character after each match, so overlapping matches count: "aa" appears
// twice in "aaa".
std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Normal 1..600.5 and abnormal 301..900.5 in steps of 1/2: 1800 distinct thresholds, far more than
// a reader is shown.
ScoreAnalysis manyThresholds() {
    // With i / 2.0, normal runs 1, 1.5, … 600.5 and abnormal 301, … 900.5; the two groups overlap
    // from 301 to 600.5.
    std::vector<double> normal, abnormal;
    for (int i = 0; i < 1200; ++i) {
        normal.push_back(1 + i / 2.0);
        abnormal.push_back(301 + i / 2.0);
    }
    return *analyseScores(normal, abnormal);
}

TEST(ScoreReportFormat, TextShowsAboutTwentyFiveThresholdsIncludingTheNamedOnes) {
    const ScoreAnalysis a = manyThresholds();
    // Indices must be sorted, include the first and last threshold, every index named in
    // atSensitivity and atSpecificity, and the best Youden index.
    const std::vector<std::size_t> shown = readableThresholds(a);
    EXPECT_LE(shown.size(), 27u);
    EXPECT_GE(shown.size(), 20u);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.front(), 0u);
    EXPECT_EQ(shown.back(), a.thresholds.size() - 1);
    for (const auto* levels : {&a.atSensitivity, &a.atSpecificity})
        for (const auto& index : *levels)
            EXPECT_TRUE(std::binary_search(shown.begin(), shown.end(), *index));
    EXPECT_TRUE(std::binary_search(shown.begin(), shown.end(), a.bestYouden.value()));

    // J is .5 from 301 to 601: the most lenient of them is the best.
    EXPECT_EQ(a.bestThresholdYouden(), 301.0);
    const std::string text = scoreReportText(a);
    EXPECT_NE(text.find("   301   (J .5000, sensitivity 1.0000"), std::string::npos) << text;
    EXPECT_NE(text.find(std::to_string(shown.size()) + " of 1800 thresholds"), std::string::npos);
    // The " *  " mark appears once only, on the row starting at 301.
    EXPECT_EQ(countOf(text, " *  "), 1u);
    EXPECT_NE(text.find("\n301 *  "), std::string::npos) << text;
}

// Machines get the thresholds people read and about a hundred more along the curve, saying how
// many of how many; every one when asked.
TEST(ScoreReportFormat, CsvAndJsonCarrySomeThresholdsOrEveryOneWhenAsked) {
    const ScoreAnalysis a = manyThresholds();
    // Lines after the header line are counted and one is taken away, so the count is only the data
    // rows.
    const auto rowsOf = [](const std::string& csv) {
        const auto table = csv.find("\nthreshold,sensitivity,");
        EXPECT_NE(table, std::string::npos);
        return countOf(csv.substr(table + 1), "\n") - 1;
    };
    const std::string csv = scoreReportDelimited(a, ',');
    const std::size_t listed = rowsOf(csv);
    // The default listing holds at least kListedThresholds rows, with up to 30 more for the
    // thresholds the text report names.
    EXPECT_GE(listed, kListedThresholds);
    EXPECT_LE(listed, kListedThresholds + 30);
    EXPECT_NE(csv.find("\nthresholds_listed," + std::to_string(listed) + " of " +
                       std::to_string(a.thresholds.size()) +
                       " (every one with --thresholds all)\n"),
              std::string::npos);
    EXPECT_NE(csv.find("\nbest_threshold_youden,301\n"), std::string::npos);
    // The text report's rows are among them, the best one too.
    for (const std::size_t i : readableThresholds(a)) {
        // Each text-report threshold must start a CSV row when written at full precision.
        const std::string row = std::string("\n").append(fullPrecision(a.thresholds[i])) + ",";
        EXPECT_NE(csv.find(row), std::string::npos) << i;
    }
    // Passing true to scoreSection lists every threshold, one row or one JSON object per
    // threshold.
    EXPECT_EQ(rowsOf(documentText({scoreSection(a, nullptr, true)}, ReportFormat::Csv)),
              a.thresholds.size());

    const std::string json = scoreReportJson(a);
    EXPECT_EQ(countOf(json, "{\"threshold\": "), listed);
    EXPECT_EQ(countOf(documentText({scoreSection(a, nullptr, true)}, ReportFormat::Json),
                      "{\"threshold\": "),
              a.thresholds.size());
    for (const char* key :
         {"n_normal", "n_abnormal", "area", "se_delong", "ci95_delong", "se_hanley_mcneil", "z",
          "mann_whitney_p", "best_threshold_youden", "warnings", "methods", "thresholds"})
        EXPECT_NE(json.find("\n  \"" + std::string(key) + "\": "), std::string::npos) << key;
    EXPECT_EQ(json.front(), '{');
    EXPECT_EQ(json.substr(json.size() - 3), "\n}\n");
}

// An infinite likelihood ratio and an undefined one read differently, and a missing DeLong SE
// says why.
TEST(ScoreReportFormat, InfiniteUndefinedAndMissingValues) {
    // One normal case and two abnormal ones: DeLong's SE and z cannot be computed, while threshold
    // 1 gives LR− of 0/0 and threshold 2 gives an infinite LR+.
    const ScoreAnalysis a = *analyseScores({1}, {2, 3});
    const std::string json = scoreReportJson(a);
    // Threshold 1: everything positive, LR- 0/0; threshold 2: no false positive, LR+ infinite.
    EXPECT_NE(json.find("\"threshold\": 1, \"sensitivity\": 1, "), std::string::npos) << json;
    EXPECT_NE(json.find("\"lr_negative\": null"), std::string::npos);
    EXPECT_NE(json.find("\"lr_positive\": \"infinite\""), std::string::npos);
    EXPECT_NE(json.find("\"se_delong\": null"), std::string::npos);
    EXPECT_NE(json.find("\"z\": null"), std::string::npos);

    const std::string text = scoreReportText(a);
    // In text, a missing SE is given with its reason, and an infinite ratio and an undefined one
    // each get their own word; in JSON, null stands for undefined and "infinite" for an infinite
    // value.
    EXPECT_NE(text.find("not defined (a group holds a single case)"), std::string::npos);
    EXPECT_NE(text.find("infinite"), std::string::npos);
    EXPECT_NE(text.find("undefined"), std::string::npos);
    const std::string csv = scoreReportDelimited(a, '\t');
    EXPECT_NE(csv.find("\nse_delong\tnot defined (a group holds a single case)\n"),
              std::string::npos);
}

TEST(ScoreReportFormat, ComparisonInWordsAndInJson) {
    // Paired fields are set by hand on an independent comparison; 0.8130210 − 0.7299511 =
    // 0.0830699, shown as .0831 with no leading zero.
    AreaComparison c =
        compareIndependent({0.8130210, 0.03, std::nullopt}, {0.7299511, 0.0393, std::nullopt});
    c.paired = true;
    c.ciDifference = Interval{-0.0179472, 0.1840869};
    c.p = 0.1070171;
    c.correlation = 0.3151;
    EXPECT_EQ(comparisonSentence(c), "The areas differ by .0831, 95% CI -.0179 to .1841, p .1070.");
    const std::string text = comparisonText(c, {"test_a", "test_b"});
    EXPECT_NE(text.find("Difference (test_a less test_b)"), std::string::npos) << text;
    const std::string json = comparisonJson(c);
    for (const char* key : {"paired", "area", "se_delong", "correlation", "difference",
                            "se_difference", "ci95_difference", "z", "p"})
        EXPECT_NE(json.find("\n  \"" + std::string(key) + "\": "), std::string::npos) << key;
    // JSON keeps the leading zero and drops the trailing one: 0.8130210 is written as 0.813021.
    EXPECT_NE(json.find("\"area\": [0.813021, 0.7299511]"), std::string::npos) << json;

    // With both SEs 0 the difference has an SE of 0, so the sentence says there is no test and p
    // is null.
    const AreaComparison same =
        compareIndependent({0.8, 0.0, std::nullopt}, {0.8, 0.0, std::nullopt});
    EXPECT_EQ(comparisonSentence(same),
              "The areas differ by .0000; there is no test, as the SE of the difference is 0.");
    EXPECT_NE(comparisonJson(same).find("\"p\": null"), std::string::npos);
    const AreaComparison unknown = compareIndependent({0.8, std::nullopt, 1}, {0.7, 0.1, 1});
    EXPECT_NE(comparisonSentence(unknown).find("DeLong's SE is not defined"), std::string::npos);
    // An unpaired comparison leaves the correlation key out of its JSON.
    EXPECT_EQ(comparisonJson(unknown).find("correlation"), std::string::npos) << "unpaired";
}

} // namespace
