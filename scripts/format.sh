#!/usr/bin/env bash
# Lays out every C++ source of the tree as .clang-format says; with --check, changes nothing and
# fails naming the files that differ. Both use the clang-format major version .clang-format
# names (clang-format-N, or a clang-format of that version): another version may place a few
# tokens differently, so without it the check says so and passes rather than fail a tree that
# is in order.
set -euo pipefail
cd "$(dirname "$0")/.."
want=$(sed -n 's/^# clang-format-version: *//p' .clang-format)
version_of() { "$1" --version 2>/dev/null | sed -n 's/.*version \([0-9]*\).*/\1/p'; }
tool=""
for candidate in "clang-format-$want" clang-format; do
    if command -v "$candidate" >/dev/null && [ "$(version_of "$candidate")" = "$want" ]; then
        tool=$candidate
        break
    fi
done

# The sources git knows; in a copy without git, every C++ file of the source folders.
if ! files=$(git ls-files '*.cpp' '*.h' 2>/dev/null) || [ -z "$files" ]; then
    files=$(find app core platform ui tests bench fuzz tools -name '*.cpp' -o -name '*.h' | sort)
fi
mapfile -t files <<<"$files"
[ -n "${files[0]:-}" ] || { echo "format: no C++ files found" >&2; exit 1; }

if [ -z "$tool" ]; then
    have=$(command -v clang-format >/dev/null && version_of clang-format || echo none)
    if [ "${1:-}" = --check ]; then
        echo "format check skipped: the tree follows clang-format $want; here: $have"
        exit 0
    fi
    echo "format: needs clang-format $want (clang-format-$want); here: $have" >&2
    exit 1
fi
if [ "${1:-}" = --check ]; then
    "$tool" --dry-run --Werror "${files[@]}"
    echo "format check: ${#files[@]} files follow .clang-format"
else
    "$tool" -i "${files[@]}"
fi
