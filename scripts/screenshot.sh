#!/usr/bin/env bash
# Takes screenshots in a real X server (Xvfb): the main window after calculating the first
# worked example, its graph window and the Description window. scripts/screenshot.sh [folder] (default docs/).
# Needs a built tree (scripts/run.sh or scripts/test.sh) and the packages scripts/deps.sh
# installs.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-docs}
mkdir -p "$folder"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $app $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

wait_for() { # window name regex -> id, or fail
    local id=""
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
        [ -n "$id" ] && { sleep 0.5; echo "$id"; return; }
        sleep 0.1
    done
    echo "no window named $1" >&2
    exit 1
}

build/app/dalvira >/dev/null 2>&1 &
app=$!
main=""
for _ in $(seq 100); do
    about=$(xdotool search --onlyvisible --class dalvira 2>/dev/null | head -1 || true)
    [ -n "$about" ] && break
    sleep 0.1
done
xdotool mousemove --window "$about" 250 150 click 1   # dismiss the splash
for _ in $(seq 100); do
    main=$(xdotool search --onlyvisible --name '^Dalvira$' 2>/dev/null | head -1 || true)
    [ -n "$main" ] && break
    sleep 0.1
done
sleep 0.5

# Content coordinates of the design, below the menu bar.
menu=$(( $(xwininfo -id "$main" | awk '/Height:/ {print $2}') - 410 ))
type_at() { # x y text
    xdotool mousemove --window "$main" "$1" $(( $2 + menu )) click 1
    xdotool type --delay 20 "$3"
}
normal=(6 45 172 441 650 551 236 49 8)
abnormal=(0 3 20 51 94 106 71 16 2)
for k in $(seq 0 8); do
    x=$(( 145 + 45 * k ))
    type_at "$x" 177 "${normal[$k]}"
    type_at "$x" 207 "${abnormal[$k]}"
done
type_at 300 275 "Reading test scores, exceptional vs other children"
xdotool mousemove --window "$main" 69 $(( 375 + menu )) click 1   # Calculate
sleep 0.7
import -window "$main" "$folder/main-window.png"

# Without a window manager every window opens at the top-left corner: move each aside once
# it has been taken.
xdotool mousemove --window "$main" 35 $(( 119 + menu )) click 1   # "?"
description=$(wait_for '^Description$')
import -window "$description" "$folder/description-window.png"
xdotool windowmove "$description" 700 0

xdotool mousemove --window "$main" 542 $(( 375 + menu )) click 1   # Graph
graph=$(wait_for '^ROC Graph$')
import -window "$graph" "$folder/graph-window.png"
echo "wrote main-window.png, description-window.png and graph-window.png in $folder"
