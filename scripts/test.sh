#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test. Warnings fail the build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test
scripts/format.sh --check
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDALVIRA_TESTS=ON -DDALVIRA_BENCH=ON \
      -DDALVIRA_WERROR=ON >/dev/null
cmake --build build -j2
ctest --test-dir build --output-on-failure -j2

# The full scripted session under valgrind: any memory error or definite leak fails.
scripts/valgrind.sh build

# A short fuzzing run of the analysis core over arbitrary field texts.
scripts/fuzz.sh 20

# The same suite again under AddressSanitizer and UndefinedBehaviorSanitizer: any report fails.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDALVIRA_SANITIZE=ON \
      -DDALVIRA_TESTS=ON -DDALVIRA_BENCH=OFF -DDALVIRA_WERROR=ON >/dev/null
cmake --build build-asan -j2
# intercept_tls_get_addr=0: with GCC 12's runtime, the leak checker's thread walk can read a
# bogus dynamic-TLS range left by a Qt plug-in and crash itself after every test has passed.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
    ctest --test-dir build-asan --output-on-failure -j2
