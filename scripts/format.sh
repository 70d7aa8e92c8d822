#!/usr/bin/env bash
# Lays out every C++ source of the tree as .clang-format says; with --check, changes nothing and
# fails naming the files that differ. The check needs the clang-format major version the tree
# was laid out with: another version may place a few tokens differently, so it says so and
# passes rather than fail a tree that is in order.
set -euo pipefail
cd "$(dirname "$0")/.."
want=$(sed -n 's/^# clang-format-version: *//p' .clang-format)
have=$(clang-format --version | sed -n 's/.*version \([0-9]*\).*/\1/p')
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
    if [ "$have" != "$want" ]; then
        echo "format check skipped: clang-format $have here, the tree follows clang-format $want"
        exit 0
    fi
    clang-format --dry-run --Werror "${files[@]}"
    echo "format check: ${#files[@]} files follow .clang-format"
else
    clang-format -i "${files[@]}"
fi
