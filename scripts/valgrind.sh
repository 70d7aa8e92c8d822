#!/usr/bin/env bash
# Runs the scripted full session (splash to quit) under valgrind's memcheck and prints the leak
# summary. Needs a built tree: scripts/valgrind.sh [build folder] (default build). The full log
# goes into the build folder, so that runs in two checkouts do not write the same file.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
log=$build/valgrind.log
QT_QPA_PLATFORM=offscreen valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \
    --errors-for-leak-kinds=definite --error-exitcode=9 --num-callers=30 \
    --log-file="$log" "$build/tests/full_session_test" >/dev/null 2>&1 || status=$?
grep -E "ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable" "$log"
echo "full log: $log"
exit "${status:-0}"
