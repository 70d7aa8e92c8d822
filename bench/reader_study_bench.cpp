#include "core/input/reader_study.h"
#include "core/stats/reader_study_analysis.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

using namespace dalvira::core;

namespace {

constexpr std::size_t kReaders = 10, kTests = 4, kCases = 10'000;

// A large study: 10 readers rate 10,000 cases (half of them abnormal) with 4 tests, on a
// 5-point scale as most reader studies do (ties everywhere), or to three decimals.
double rating(std::mt19937_64& random, const std::vector<double>& caseEffect, std::size_t test,
              std::size_t reader, std::size_t c, bool fivePoint) {
    std::normal_distribution<double> noise;
    const double latent = (c % 2 ? 1.0 + 0.1 * static_cast<double>(test) : 0.0) + caseEffect[c] +
                          0.05 * static_cast<double>(reader) + 0.7 * noise(random);
    return fivePoint ? std::clamp(std::round(latent + 2.5), 1.0, 5.0)
                     : std::round(latent * 1000) / 1000;
}

std::vector<double> caseEffects() {
    std::mt19937_64 random(7);
    std::normal_distribution<double> noise;
    std::vector<double> effects(kCases);
    for (double& e : effects)
        e = noise(random);
    return effects;
}

ReaderStudy largeStudy(bool fivePoint) {
    std::mt19937_64 random(42);
    const std::vector<double> effects = caseEffects();
    ReaderStudy study;
    for (std::size_t t = 0; t < kTests; ++t)
        study.tests.push_back(std::to_string(t + 1));
    for (std::size_t r = 0; r < kReaders; ++r)
        study.readers.push_back(std::to_string(r + 1));
    // Normal cases (the even ones) first, as the reader lists them.
    std::vector<std::size_t> order;
    for (const std::size_t odd : {0u, 1u})
        for (std::size_t c = odd; c < kCases; c += 2)
            order.push_back(c);
    for (const std::size_t c : order)
        study.cases.push_back(std::string("c").append(std::to_string(c)));
    study.nNormal = kCases / 2;
    for (std::size_t t = 0; t < kTests; ++t)
        for (std::size_t r = 0; r < kReaders; ++r)
            for (const std::size_t c : order)
                study.ratings.push_back(rating(random, effects, t, r, c, fivePoint));
    return study;
}

std::string largeStudyFile() {
    std::mt19937_64 random(42);
    const std::vector<double> effects = caseEffects();
    std::string text = "reader,test,case,truth,rating\n";
    for (std::size_t c = 0; c < kCases; ++c)
        for (std::size_t t = 0; t < kTests; ++t)
            for (std::size_t r = 0; r < kReaders; ++r)
                text += std::to_string(r + 1) + "," + std::to_string(t + 1) + ",c" +
                        std::to_string(c) + "," + (c % 2 ? "1" : "0") + "," +
                        std::to_string(static_cast<int>(rating(random, effects, t, r, c, true))) +
                        "\n";
    return text;
}

// The analysis alone: 40 areas with their placement values, the 40 x 40 covariance matrix, the
// variance components and both tests. Arguments: covariance (0 DeLong, 1 jackknife), 5-point.
void BM_ReaderStudyAnalysis(benchmark::State& run) {
    const ReaderStudy study = largeStudy(run.range(1) != 0);
    const StudyCovariance method =
        run.range(0) == 0 ? StudyCovariance::DeLong : StudyCovariance::Jackknife;
    for (auto _ : run) {
        ReaderStudyAnalysis analysis = analyseReaderStudy(study, method);
        benchmark::DoNotOptimize(analysis);
    }
    run.SetItemsProcessed(run.iterations() * static_cast<std::int64_t>(study.ratings.size()));
}
BENCHMARK(BM_ReaderStudyAnalysis)
    ->ArgNames({"jackknife", "five_point"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);

// What `dalvira --report --readers` does before it writes: the file's 400,000 lines read from
// memory, the design checked, and the analysis.
void BM_ReaderStudyFileToAnalysis(benchmark::State& run) {
    const std::string text = largeStudyFile();
    const StudyCovariance method =
        run.range(0) == 0 ? StudyCovariance::DeLong : StudyCovariance::Jackknife;
    for (auto _ : run) {
        ByteSource source(text);
        StudyFile file = readReaderStudy(source, "study.csv", {});
        ReaderStudyAnalysis analysis = analyseReaderStudy(*file.study, method);
        benchmark::DoNotOptimize(analysis);
    }
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReaderStudyFileToAnalysis)
    ->ArgNames({"jackknife"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
