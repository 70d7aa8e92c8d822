// libFuzzer target: the whole Calculate operation on arbitrary field texts. The input is cut at
// line feeds into up to twenty texts: Normal1..10, then Nnormal1..10. Whatever the bytes, the
// core must stop cleanly or leave a sound analysis behind.
#include "core/calculate.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

using namespace dalvira::core;

// Stops the run, naming the invariant that failed.
#define require(condition)                                                                         \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "invariant failed: %s\n", #condition);                            \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    CountTexts texts;
    for (int field = 0; field < 20 && !input.empty(); ++field) {
        const auto end = input.find('\n');
        const std::string_view text = input.substr(0, end);
        (field < 10 ? texts.normal[field + 1] : texts.abnormal[field - 9]) = std::string(text);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    }

    AnalysisState state;
    const CalcOutcome outcome = calculate(state, texts);
    require(state.dirty == "no");
    if (outcome.stopped) {
        require(outcome.message && outcome.message->kind == CalcMessage::Kind::Stop);
        require(state.area == 0 && state.se == 0 && state.nc == 0);
        return 0;
    }
    require(state.area >= 0 && state.area <= 1);
    require(state.se >= 0 && std::isfinite(state.se));
    require(state.nc >= 2 && state.nc <= 10);
    require(state.fpr[1] == 1 && state.tpr[1] == 1);
    for (int j = 1; j <= 11; ++j) {
        require(std::isfinite(state.fpr[j]) && std::isfinite(state.tpr[j]));
        require(std::isfinite(state.auc[j]));
        if (j < 11) require(state.fpr[j] >= state.fpr[j + 1] && state.tpr[j] >= state.tpr[j + 1]);
    }
    require(outcome.p >= 0 && outcome.p <= 1);
    require(!outcome.results.auc.empty() && !outcome.results.se.empty());
    require(!outcome.results.z.empty() && !outcome.results.p.empty());
    return 0;
}
