// The bootstrap, partial area and predictive values as the report of one test gives them.
#include "core/report/marker_report.h"
#include "core/report/report_writers.h"
#include "core/report/reports.h"
#include "core/report/table_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace dalvira::core;

namespace {

// One table serves both tests, so the reports with and without findings come from identical
// counts.
const CategoryTable kCt{"CT", {33, 6, 6, 11, 2}, {3, 2, 2, 11, 33}};

// Returns the text from the first `from`, included, up to the next `to`. It returns empty when
// `from` is absent. When `to` is absent it returns the rest of the text, because substr clamps the
// oversized length.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const auto a = text.find(from);
    if (a == std::string::npos) return {};
    return text.substr(a, text.find(to, a) - a);
}

} // namespace

// Asks for every optional section at once: 400 bootstrap replicates with seed 7, a partial area
// over specificity .8 to 1, and a prevalence of .1. It then checks the JSON keys, each row's PPV,
// the order of the text sections, and that the same seed gives the same report.
TEST(MarkerReport, TableGetsItsSectionsAndAPredictiveValueInEveryRow) {
    const AnalysisReport report = *reportOfTable(kCt).report;
    MarkerRequest request;
    request.replicates = 400;
    request.seed = 7;
    request.partialArea = PartialAreaRange{PartialAreaFocus::Specificity, 0.8};
    request.prevalence = 0.1;
    const auto findings = findMarker(thresholdCounts(report), request);
    // findMarker gives a bootstrap and a partial area only when the request asks for them.
    ASSERT_TRUE(findings && findings->bootstrap && findings->partialArea);
    const Document document = reportTable(report, {}, {&*findings, false});

    const std::string json = documentText(document, ReportFormat::Json);
    // Each fragment must appear verbatim, spacing and opening brace or bracket included, so any
    // change in the JSON layout fails here.
    for (const char* part :
         {"\"bootstrap\": {", "\"replicates\": 400", "\"seed\": 7", "\"ci95_area\": [",
          "\"sensitivity_at\": {\"specificity\": 0.9, \"sensitivity\": ",
          "\"specificity_at\": {\"sensitivity\": 0.9, \"specificity\": ",
          "\"ci95_best_threshold\": [", "\"partial_area\": {", "\"focus\": \"specificity\"",
          "\"from\": 0.8", "\"to\": 1", "\"standardized\": ", "\"predictive_values\": {",
          "\"prevalence\": 0.1", "\"best\": {\"threshold\": 4, \"ppv\": "})
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
    // Each cut score's row: its PPV by Bayes' rule from its own sensitivity and specificity.
    std::vector<double> ppvs;
    // Collects every "ppv" value in document order. The offset of 7 skips the characters of
    // `"ppv": ` so strtod starts at the number. The rows come first and the best threshold's entry
    // comes last, as the checks below rely on.
    for (std::size_t at = json.find("\"ppv\": "); at != std::string::npos;
         at = json.find("\"ppv\": ", at + 1))
        ppvs.push_back(std::strtod(json.c_str() + at + 7, nullptr));
    ASSERT_EQ(ppvs.size(), report.cutScores.size() + 1); // and the best one's
    for (std::size_t k = 0; k < report.cutScores.size(); ++k) {
        const double se = report.cutScores[k].sensitivity, sp = report.cutScores[k].specificity;
        // Bayes' rule at prevalence .1. Example: sensitivity .9 and specificity .8 give .09 / (.09
        // + .18) = 1/3.
        EXPECT_NEAR(ppvs[k], se * 0.1 / (se * 0.1 + (1 - sp) * 0.9), 1e-12) << k;
    }
    // Exact equality: the best entry prints the same number as its own row.
    EXPECT_EQ(ppvs.back(), ppvs[3]); // the best cut score is 4

    // People read the sections after the analysis and before the methods.
    const std::string text = documentText(document, ReportFormat::Text);
    // A missing heading gives npos, the largest size_t, which fails each comparison that needs it
    // to come earlier.
    const auto at = [&](const char* words) { return text.find(words); };
    EXPECT_LT(at("Binormal fit"), at("\nBootstrap\n"));
    EXPECT_LT(at("\nBootstrap\n"), at("\nPartial area\n"));
    EXPECT_LT(at("\nPartial area\n"), at("\nPredictive values\n"));
    EXPECT_LT(at("\nPredictive values\n"), at("\nMethods\n"));
    // The seed must be printed inside the Bootstrap section, before the Partial area heading.
    EXPECT_NE(between(text, "\nBootstrap\n", "\nPartial").find("seed 7"), std::string::npos);
    EXPECT_NE(text.find("Standardised (McClish)"), std::string::npos);

    // The same seed gives the same report.
    const auto again = findMarker(thresholdCounts(report), request);
    // The same seed and replicate count must reproduce the JSON byte for byte, bootstrap intervals
    // included.
    EXPECT_EQ(documentText(reportTable(report, {}, {&*again, false}), ReportFormat::Json), json);
}

// A default request adds nothing: the CSV equals that of a report built without findings.
TEST(MarkerReport, NothingAskedAddsNothing) {
    const AnalysisReport report = *reportOfTable(kCt).report;
    const auto findings = findMarker(thresholdCounts(report), {});
    ASSERT_TRUE(findings);
    EXPECT_EQ(documentText(reportTable(report, {}, {&*findings, false}), ReportFormat::Csv),
              documentText(reportTable(report), ReportFormat::Csv));
}
