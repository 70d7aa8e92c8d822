#!/usr/bin/env bash
# Runs each libFuzzer target over the analysis core for a while: scripts/fuzz.sh [seconds]
# [build folder] (default 30 s each, build-fuzz). The folder is configured with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer when it is not configured yet; the sanitizer
# test build (scripts/test.sh) is such a folder, so the targets share its compiled core.
# Findings land in the build folder as crash-* files; the run fails on the first one.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=${2:-build-fuzz}
root=$PWD
if [ ! -f "$build/CMakeCache.txt" ]; then
    CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDALVIRA_SANITIZE=ON \
        -DDALVIRA_FUZZ=ON -DDALVIRA_TESTS=OFF >/dev/null
fi
# target name, seed corpus, longest input
targets=(
    "calculate_fuzzer fuzz/corpus 512"
    "score_grouping_fuzzer fuzz/score_corpus 4096"
)
names=()
for entry in "${targets[@]}"; do names+=("${entry%% *}"); done
cmake --build "$build" -j2 --target "${names[@]}"
# Each fuzzer runs on one core: the targets run side by side, and their output is shown one after
# the other once both have stopped. Any finding (a non-zero exit) fails the run.
pids=()
for entry in "${targets[@]}"; do
    read -r name seeds maxlen <<<"$entry"
    mkdir -p "$build/$name-corpus"
    (cd "$build" && exec "fuzz/$name" -max_total_time="$seconds" -max_len="$maxlen" \
        -print_final_stats=1 "$name-corpus" "$root/$seeds" >"$name.log" 2>&1) &
    pids+=($!)
done
status=0
for i in "${!names[@]}"; do
    wait "${pids[$i]}" || status=1
    echo "== ${names[$i]} (full output: $build/${names[$i]}.log)"
    tail -n 25 "$build/${names[$i]}.log"
done
exit "$status"
