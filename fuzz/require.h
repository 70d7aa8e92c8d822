#pragma once

#include <cstdio>
#include <cstdlib>

// Stops the run, naming the invariant that failed, so libFuzzer keeps the input that broke it.
#define require(condition)                                                                         \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "invariant failed: %s\n", #condition);                            \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
