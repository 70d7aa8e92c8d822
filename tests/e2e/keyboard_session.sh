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
start_xvfb 1400x900
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill ${app:-} $wm $XVFB_PID 2>/dev/null || true; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; tail -n 40 "$work/app.log" >&2; exit 1; }
find_window() { # name regex -> id of a visible window
    for _ in $(seq 150); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
        [ -n "$id" ] && { sleep 0.5; echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
focused_is() { # id: the window manager gave it the keyboard
    for _ in $(seq 50); do
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
keys() { xdotool key --delay 40 "$@"; sleep 0.2; }

sleep 0.5 # the window manager settles
"$exe" >"$work/app.log" 2>&1 &
app=$!

about=$(find_window '^ $') || fail "no splash"
focused_is "$about" || fail "the splash never had the keyboard"
keys Return
main=$(find_window '^Dalvira$') || fail "no main window after a key on the splash"
focused_is "$main" || fail "the main window never had the keyboard"

worked_example first
for n in "${normal[@]}"; do xdotool type --delay 30 "$n"; keys Tab; done
for _ in $(seq $(( 10 - ${#normal[@]} ))); do keys Tab; done # the rest stay empty
for n in "${abnormal[@]}"; do xdotool type --delay 30 "$n"; keys Tab; done
keys shift+Tab # back into the last filled field
keys Return    # calculates

keys ctrl+g
graph=$(find_window '^ROC Graph$') || fail "Ctrl+G opened no graph: the calculation did not take"
focused_is "$graph" || fail "the graph window never had the keyboard"
keys ctrl+c
sleep 0.5
xclip -selection clipboard -t image/png -o >"$work/clip.png" 2>/dev/null || fail "Ctrl+C put no picture on the clipboard"
size=$(identify -format '%wx%h' "$work/clip.png")
[ "$size" = "500x370" ] || fail "clipboard picture is $size"
xdotool search --onlyvisible --name '^Dalvira$' | grep -qv "^$main$" && fail "Ctrl+C showed a message box"

keys F1
find_window '^Description$' >/dev/null || fail "F1 opened no Description"

keys ctrl+q
# The typed table was never saved, so Quit asks first: Save, Discard, Cancel; Tab to Discard.
question=""
for _ in $(seq 100); do
    for id in $(xdotool search --onlyvisible --name '^Dalvira$' 2>/dev/null || true); do
        [ "$id" != "$main" ] && question=$id
    done
    [ -n "$question" ] && break
    sleep 0.1
done
[ -n "$question" ] || fail "Quit did not ask about the typed table"
sleep 0.5
keys Tab space
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "still running after Ctrl+Q"
wait "$app" && status=0 || status=$?
[ "$status" -eq 0 ] || fail "exit code $status"
echo "keyboard session passed"
