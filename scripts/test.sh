#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test. Warnings fail the build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test
scripts/format.sh --check

# Both builds precompile the headers that the suites share, and the clang build the libraries' too
# (Qt's widget headers and Boost.Math's distributions take longer to parse than most of our files
# take to compile), and link with lld: the many test programs take a fraction of the time GNU ld
# needs.
common=(-G Ninja -DDALVIRA_TESTS=ON -DDALVIRA_WERROR=ON -DDALVIRA_PCH=ON
        -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)

# The configuration packagers build (Release, GCC), with warnings as errors so that it cannot
# regress; line tables only, so that a failing test or valgrind still names file and line.
cmake -S . -B build "${common[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g1 \
      -DDALVIRA_BENCH=OFF >/dev/null

# The second compiler: the same suite built by clang, under AddressSanitizer and
# UndefinedBehaviorSanitizer (any report fails), with the fuzz targets built on the same core. At
# -O1 the sanitizers still see every access, and the suite runs a few times faster; line tables
# name file and line in their reports. The benchmarks are not built here: a build configured with
# DALVIRA_BENCH=ON builds them (bench/). A folder configured for another compiler cannot be
# switched: it is made anew.
if [ -f build-asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang' build-asan/CMakeCache.txt; then
    rm -rf build-asan
fi
CXX=clang++ cmake -S . -B build-asan "${common[@]}" -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DDALVIRA_SANITIZE=ON -DDALVIRA_FUZZ=ON \
      -DDALVIRA_BENCH=OFF >/dev/null
# It compiles from the start, in the background at low priority: the GCC build keeps both cores
# but leaves gaps (its links, the last long files), and the GCC suite and valgrind leave a core
# idle much of the time; the clang build fills them. Its output is shown when it is waited for; a
# failure before then stops it.
setsid nice -n 10 cmake --build build-asan -j2 >build-asan/build.log 2>&1 &
clang_build=$!
trap 'kill -- -"$clang_build" 2>/dev/null || true' EXIT

cmake --build build -j2
ctest --test-dir build --output-on-failure -j2

# The full scripted session under valgrind: any memory error or definite leak fails.
scripts/valgrind.sh build

echo "Waiting for the clang build (build-asan/build.log)"
if ! wait "$clang_build"; then
    # The compiler's messages without ninja's progress lines.
    grep -v '^\[[0-9]*/[0-9]*\] ' build-asan/build.log >&2 || true
    echo "the clang build failed" >&2
    exit 1
fi
tail -n 1 build-asan/build.log
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
    ctest --test-dir build-asan --output-on-failure -j2

# A short fuzzing run of the analysis core over arbitrary field texts and score files.
scripts/fuzz.sh 20 build-asan
