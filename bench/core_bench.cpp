#include "core/report/report_format.h"
#include "core/stats/analysis_report.h"
#include "core/stats/calculate.h"
#include "core/stats/roc_statistics.h"
#include "core/stats/score_analysis.h"
#include "support/worked_examples.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

using namespace dalvira::core;

namespace {

CountTexts firstExampleFields() {
    const dalvira::test::WorkedExample& example = dalvira::test::firstExample();
    CountTexts texts;
    for (std::size_t i = 0; i < example.normal.size(); ++i) {
        texts.normal[i + 1] = example.normal[i];
        texts.abnormal[i + 1] = example.abnormal[i];
    }
    return texts;
}

// The whole Calculate operation on the first worked example, nine categories: reading the
// texts, validation, totals, the curve, z, p and the display texts.
void BM_CalculateFirstExample(benchmark::State& run) {
    const CountTexts texts = firstExampleFields();
    AnalysisState state;
    for (auto _ : run) {
        CalcOutcome outcome = calculate(state, texts);
        benchmark::DoNotOptimize(outcome);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CalculateFirstExample);

// The arithmetic alone (points, area, SE, z, p) on a table already read, for comparison.
void BM_CurveAndPFirstExample(benchmark::State& run) {
    AnalysisState table;
    calculate(table, firstExampleFields());
    const std::int64_t normalTotal = std::stoll(dalvira::test::firstExample().normalTotal);
    const std::int64_t abnormalTotal = std::stoll(dalvira::test::firstExample().abnormalTotal);
    for (auto _ : run) {
        AnalysisState state = table;
        state.fpr = {};
        state.tpr = {};
        computeRocCurve(state, normalTotal, abnormalTotal);
        double p = twoTailedP(std::fabs((state.area - 0.5) / state.se));
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_CurveAndPFirstExample);

// The whole report of the first worked example from a successful Calculate: DeLong's SE, the
// intervals, the table by cut score and the binormal fit with its chi-square.
void BM_ReportFirstExample(benchmark::State& run) {
    AnalysisState state;
    calculate(state, firstExampleFields());
    for (auto _ : run) {
        AnalysisReport report = buildReport(state, "First example");
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_ReportFirstExample);

// The same, printed as JSON, as `--report` does once the table is read.
void BM_ReportJsonFirstExample(benchmark::State& run) {
    AnalysisState state;
    calculate(state, firstExampleFields());
    for (auto _ : run) {
        std::string json = reportJson(buildReport(state, "First example"));
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_ReportJsonFirstExample);

// The ungrouped analysis of raw scores: two binormal groups, half the cases each, scores kept
// to three decimals so that ties occur as they do in real files. The copy handed over (the
// analysis sorts it in place) is made outside the timing.
void BM_AnalyseScores(benchmark::State& run) {
    const auto cases = static_cast<std::size_t>(run.range(0));
    std::mt19937_64 random(42);
    std::normal_distribution<double> normalScore(0.0, 1.0), abnormalScore(1.2, 1.1);
    std::vector<double> normal(cases / 2), abnormal(cases - cases / 2);
    for (double& s : normal)
        s = std::round(normalScore(random) * 1000) / 1000;
    for (double& s : abnormal)
        s = std::round(abnormalScore(random) * 1000) / 1000;
    for (auto _ : run) {
        run.PauseTiming();
        std::vector<double> n = normal, a = abnormal;
        run.ResumeTiming();
        auto analysis = analyseScores(std::move(n), std::move(a));
        benchmark::DoNotOptimize(analysis);
    }
    run.SetItemsProcessed(run.iterations() * static_cast<std::int64_t>(cases));
}
BENCHMARK(BM_AnalyseScores)
    ->RangeMultiplier(10)
    ->Range(10'000, 10'000'000)
    ->Unit(benchmark::kMillisecond);

} // namespace
