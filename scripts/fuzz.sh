#!/usr/bin/env bash
# Builds the libFuzzer target over the analysis core with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs it: scripts/fuzz.sh [seconds] (default 30).
# Findings land in build-fuzz/ as crash-* files; the run fails on the first one.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
mkdir -p build-fuzz/corpus
clang++ -std=c++20 -g -O1 -Wall -Wextra -Wpedantic -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I. core/*.cpp fuzz/calculate_fuzzer.cpp -o build-fuzz/calculate_fuzzer
cd build-fuzz
./calculate_fuzzer -max_total_time="$seconds" -max_len=512 -print_final_stats=1 \
    corpus ../fuzz/corpus 2>&1 | tail -n 25
