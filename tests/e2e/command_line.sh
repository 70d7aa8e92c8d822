#!/usr/bin/env bash
# The real executable's command line: answers on the right stream with the right exit code,
# and never opens a window or hangs while doing so.
# Usage: command_line.sh path/to/dalvira VERSION (major.minor, as users read it)
set -uo pipefail
exe=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# run CODE ARGS...: runs with no display at all and checks the exit code.
run() {
    local want=$1; shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$exe" "$@" \
        >"$work/out" 2>"$work/err"
    local got=$?
    [ "$got" -eq "$want" ] || fail "dalvira $* exited $got, not $want: $(cat "$work/err")"
}

run 0 --help
grep -q '^Usage: dalvira' "$work/out" || fail "--help printed no usage"
grep -q -- '--version' "$work/out" || fail "--help does not list --version"
[ -s "$work/err" ] && fail "--help wrote to standard error"

run 0 --version
[ "$(cat "$work/out")" = "Dalvira $version" ] || fail "--version printed '$(cat "$work/out")'"

run 2 --no-such-option
[ -s "$work/out" ] && fail "a bad option wrote to standard output"
grep -q "unknown option '--no-such-option'" "$work/err" || fail "no word on the bad option"
grep -q '^Usage: dalvira' "$work/err" || fail "a bad option printed no usage"

run 1
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "no display: not one line: $(cat "$work/err")"
grep -q 'no display' "$work/err" || fail "no display: '$(cat "$work/err")'"
echo "command line passed"
