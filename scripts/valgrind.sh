#!/usr/bin/env bash
# Runs the scripted full session (splash to quit) under valgrind's memcheck and prints the leak
# summary. Needs a built tree: scripts/valgrind.sh [build folder] (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
QT_QPA_PLATFORM=offscreen valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \
    --errors-for-leak-kinds=definite --error-exitcode=9 --num-callers=30 \
    --log-file=/tmp/dalvira-valgrind.log "$build/tests/full_session_test" >/dev/null 2>&1 || status=$?
grep -E "ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable" /tmp/dalvira-valgrind.log
echo "full log: /tmp/dalvira-valgrind.log"
exit "${status:-0}"
