#!/usr/bin/env bash
# End to end in a real X server: the real executable, driven by xdotool as a user would drive
# it. Splash, the main window (with no image plug-in loaded), the first worked example,
# Calculate, Graph, Copy (the clipboard then holds a 500 x 370 picture), Close with
# confirmation, the Description window, Ctrl+Q, which asks about the typed table first
# (Discard), with exit code 0.
# Usage: xvfb_session.sh path/to/dalvira
set -euo pipefail
exe=$1
work=$(mktemp -d)
source "$(dirname "$0")/../../scripts/lib/xvfb.sh"
source "$(dirname "$0")/../../scripts/lib/worked_examples.sh"
source "$(dirname "$0")/../../scripts/lib/windows.sh"
start_xvfb 1400x900
trap 'kill $XVFB_PID 2>/dev/null || true; kill ${app:-} 2>/dev/null || true; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; tail -n 40 "$work/app.log" >&2; exit 1; }
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

"$exe" >"$work/app.log" 2>&1 &
app=$!

about=$(wait_window '^ $') || fail "no splash"
click "$about" 250 150
main=$(focused_window '^Dalvira$') || fail "no main window with the keyboard after the splash"
poll 10 0.05 off_screen "$about" || fail "splash still on screen"
# Our pictures are read as the PNGs they are, and the menu bars' overflow arrow is read only
# when drawn: no image plug-in is probed, so none is loaded.
! grep -q '/imageformats/' "/proc/$app/maps" || fail "image plug-ins loaded at start-up"
menu=$(( $(xwininfo -id "$main" | awk '/Height:/ {print $2}') - 410 ))

# A click into the field and its count in one xdotool run (type takes the rest of the line).
type_at() { xdotool mousemove --window "$main" "$1" $(( $2 + menu )) click 1 type --delay 15 "$3"; }
worked_example first
for k in "${!normal[@]}"; do
    type_at $(( 145 + 45 * k )) 177 "${normal[$k]}"
    type_at $(( 145 + 45 * k )) 207 "${abnormal[$k]}"
done
click "$main" 69 $(( 375 + menu ))          # Calculate
click "$main" 542 $(( 375 + menu ))         # Graph: opens only after a successful Calculate
graph=$(wait_window '^ROC Graph$') || fail "no graph window: the calculation did not take"

click "$graph" 181 $(( 400 + menu ))        # Copy
# A quiet note, nothing to dismiss: the picture is simply on the clipboard.
poll 10 0.05 clipboard_picture "$work/clip.png" || fail "no picture on the clipboard"
size=$(identify -format '%wx%h' "$work/clip.png")
[ "$size" = "500x370" ] || fail "clipboard picture is $size"

click "$graph" 45 $(( 400 + menu ))         # Close: the graph is unsaved, so it asks
caution=$(wait_window '^Untitled$') || fail "no confirmation"
click "$caution" 44 106                     # Yes
poll 10 0.05 off_screen "$graph" || fail "graph window still open after Yes"

click "$main" 35 $(( 119 + menu ))          # "?"
wait_window '^Description$' >/dev/null || fail "no Description window"

xdotool mousemove --window "$main" 300 $(( 100 + menu )) key ctrl+q
question=$(focused_window '^Dalvira$' "$main") || fail "no question about the changed table"
xdotool mousemove --window "$question" 20 20 key Tab space   # Save, Discard, Cancel: Discard
poll 10 0.05 exited "$app" || fail "still running after Ctrl+Q"
wait "$app" && status=0 || status=$?
[ "$status" -eq 0 ] || fail "exit code $status"
echo "end-to-end session passed"
