// The stratified bootstrap at the size of a large single-marker study: 10^5 cases, 60% normal
// N(0, 1) and 40% abnormal N(1, 1), scores to six decimals, 2000 replicates. With
// DALVIRA_BOOTSTRAP_CSV set, the cases are first written to that file (status,score) so that
// bench/bootstrap_r.sh can time another program on the same data.
#include "core/stats/bootstrap.h"
#include "core/stats/score_analysis.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace dalvira::core;

namespace {

constexpr std::size_t kCases = 100000;

struct Cases {
    std::vector<double> normal, abnormal;
};

// Box-Muller from the bits of std::mt19937_64, so every library makes the same cases.
const Cases& cases() {
    static const Cases made = [] {
        Cases c;
        std::mt19937_64 random(1);
        const auto uniform = [&] { return (static_cast<double>(random() >> 11) + 0.5) / 0x1p53; };
        for (std::size_t i = 0; i < kCases; ++i) {
            const bool abnormal = uniform() < 0.4;
            const double z =
                std::sqrt(-2 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
            const double score = std::round((z + (abnormal ? 1.0 : 0.0)) * 1e6) / 1e6;
            (abnormal ? c.abnormal : c.normal).push_back(score);
        }
        return c;
    }();
    return made;
}

void writeCsv(const char* path) {
    std::FILE* file = std::fopen(path, "w");
    if (!file) return;
    std::fputs("status,score\n", file);
    for (const double s : cases().normal)
        std::fprintf(file, "0,%.6f\n", s);
    for (const double s : cases().abnormal)
        std::fprintf(file, "1,%.6f\n", s);
    std::fclose(file);
}

// Argument: the number of threads, 0 for one per core.
void BM_Bootstrap2000(benchmark::State& run) {
    const ThresholdCounts counts =
        thresholdCounts(analyseScores(cases().normal, cases().abnormal).value());
    BootstrapOptions options;
    options.threads = static_cast<unsigned>(run.range(0));
    std::optional<BootstrapResult> result;
    for (auto _ : run) {
        result = bootstrap(counts, options);
        benchmark::DoNotOptimize(result);
    }
    if (result) {
        run.counters["area"] = result->area.estimate;
        run.counters["low"] = result->area.ci.low;
        run.counters["high"] = result->area.ci.high;
    }
}
BENCHMARK(BM_Bootstrap2000)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// With the partial area over specificity .8 to 1 as well.
void BM_Bootstrap2000PartialArea(benchmark::State& run) {
    const ThresholdCounts counts =
        thresholdCounts(analyseScores(cases().normal, cases().abnormal).value());
    BootstrapOptions options;
    options.partialArea = PartialAreaRange{PartialAreaFocus::Specificity, 0.8};
    for (auto _ : run) {
        std::optional<BootstrapResult> result = bootstrap(counts, options);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_Bootstrap2000PartialArea)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv) {
    if (const char* path = std::getenv("DALVIRA_BOOTSTRAP_CSV")) writeCsv(path);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
