#!/usr/bin/env bash
# End to end in a real X server with a window manager, by keyboard alone: the splash, the
# first worked example typed with Tab, Return to calculate, Ctrl+G for the graph, Ctrl+C
# (the clipboard then holds the 500 x 370 graph), F1 for the Description, Ctrl+Q (Discard the
# typed table) with exit code 0. Usage: keyboard_session.sh path/to/dalvira
set -euo pipefail
exe=$1
work=$(mktemp -d)
source "$(dirname "$0")/../../scripts/lib/xvfb.sh"
source "$(dirname "$0")/../../scripts/lib/worked_examples.sh"
source "$(dirname "$0")/../../scripts/lib/windows.sh"
start_xvfb 1400x900
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill ${app:-} $wm $XVFB_PID 2>/dev/null || true; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; tail -n 40 "$work/app.log" >&2; exit 1; }
keys() { xdotool key --delay 40 "$@"; }

poll 20 0.05 wm_ready || fail "the window manager did not start"
"$exe" >"$work/app.log" 2>&1 &
app=$!

about=$(focused_window '^ $') || fail "no splash with the keyboard"
keys Return
main=$(focused_window '^Dalvira$') || fail "no main window with the keyboard after a key on the splash"

# The whole table typed in one xdotool run, a tab character being the Tab key: the counts row
# by row, the empty fields passed over.
worked_example first
table=""
for n in "${normal[@]}"; do table+="$n"$'\t'; done
for _ in $(seq $(( 10 - ${#normal[@]} ))); do table+=$'\t'; done # the rest stay empty
for n in "${abnormal[@]}"; do table+="$n"$'\t'; done
xdotool type --delay 30 "$table"
keys shift+Tab Return # back into the last filled field, and calculate

keys ctrl+g
graph=$(focused_window '^ROC Graph$') || fail "Ctrl+G opened no graph with the keyboard: the calculation did not take"
keys ctrl+c
poll 10 0.05 clipboard_picture "$work/clip.png" || fail "Ctrl+C put no picture on the clipboard"
size=$(identify -format '%wx%h' "$work/clip.png")
[ "$size" = "500x370" ] || fail "clipboard picture is $size"
visible_window '^Dalvira$' "$main" >/dev/null && fail "Ctrl+C showed a message box"

keys F1
focused_window '^Description$' >/dev/null || fail "F1 opened no Description"

keys ctrl+q
# The typed table was never saved, so Quit asks first: Save, Discard, Cancel; Tab to Discard.
focused_window '^Dalvira$' "$main" >/dev/null || fail "Quit did not ask about the typed table"
keys Tab space
poll 10 0.05 exited "$app" || fail "still running after Ctrl+Q"
wait "$app" && status=0 || status=$?
[ "$status" -eq 0 ] || fail "exit code $status"
echo "keyboard session passed"
