#!/usr/bin/env bash
# Builds the libFuzzer targets over the analysis core with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each: scripts/fuzz.sh [seconds] (default 30 each).
# Findings land in build-fuzz/ as crash-* files; the run fails on the first one.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
flags=(-std=c++20 -g -O1 -Wall -Wextra -Wpedantic -fno-sanitize-recover=all -I.)
# The core is compiled once, two files at a time, into a library both targets link; only the
# targets' own files link libFuzzer's main.
rm -rf build-fuzz/core && mkdir -p build-fuzz/core
printf '%s\n' core/*.cpp | xargs -P 2 -I{} sh -c \
    'clang++ "$@" -fsanitize=fuzzer-no-link,address,undefined -c "$0" -o "build-fuzz/core/$(basename "$0" .cpp).o"' \
    {} "${flags[@]}"
rm -f build-fuzz/libcore.a
ar rcs build-fuzz/libcore.a build-fuzz/core/*.o
# target name, seed corpus, longest input
targets=(
    "calculate_fuzzer fuzz/corpus 512"
    "score_grouping_fuzzer fuzz/score_corpus 4096"
)
for entry in "${targets[@]}"; do
    read -r name seeds maxlen <<<"$entry"
    mkdir -p "build-fuzz/$name-corpus"
    clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined "fuzz/$name.cpp" build-fuzz/libcore.a \
        -o "build-fuzz/$name"
    (cd build-fuzz && "./$name" -max_total_time="$seconds" -max_len="$maxlen" \
        -print_final_stats=1 "$name-corpus" "../$seeds" 2>&1 | tail -n 25)
done
