#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test. Warnings fail the build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test
scripts/format.sh --check

# The configuration packagers build (Release, GCC), with warnings as errors so that it cannot
# regress; line tables only, so that a failing test or valgrind still names file and line.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g1 -DDALVIRA_TESTS=ON \
      -DDALVIRA_BENCH=ON -DDALVIRA_WERROR=ON >/dev/null
cmake --build build -j2
ctest --test-dir build --output-on-failure -j2

# The full scripted session under valgrind: any memory error or definite leak fails.
scripts/valgrind.sh build

# The second compiler: the same suite built by clang, under AddressSanitizer and
# UndefinedBehaviorSanitizer (any report fails), with the fuzz targets built on the same core.
# A folder configured for another compiler cannot be switched: it is made anew.
if [ -f build-asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang' build-asan/CMakeCache.txt; then
    rm -rf build-asan
fi
# At -O1 the sanitizers still see every access, and the suite runs a few times faster.
CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 -DDALVIRA_SANITIZE=ON \
      -DDALVIRA_FUZZ=ON -DDALVIRA_TESTS=ON -DDALVIRA_BENCH=OFF -DDALVIRA_WERROR=ON >/dev/null
cmake --build build-asan -j2
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
    ctest --test-dir build-asan --output-on-failure -j2

# A short fuzzing run of the analysis core over arbitrary field texts and score files.
scripts/fuzz.sh 20 build-asan
