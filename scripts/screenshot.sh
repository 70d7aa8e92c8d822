#!/usr/bin/env bash
# Takes screenshots in a real X server (Xvfb): the main window after calculating the first
# worked example, its graph window, the Description window and the Details window.
# scripts/screenshot.sh [folder] [scale]: folder defaults to docs/, scale (1 or 2) to 1; at 2
# the windows run as on a display scaled to 2 and the files are named *-scale2.png.
# Needs a built tree (scripts/run.sh or scripts/test.sh) and the packages scripts/deps.sh --test
# installs.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-docs}
scale=${2:-1}
suffix=""
[ "$scale" = 1 ] || suffix="-scale$scale"
mkdir -p "$folder"
at() { echo $(( $1 * scale )); } # layout pixels to screen pixels

source scripts/lib/xvfb.sh
source scripts/lib/worked_examples.sh
source scripts/lib/windows.sh
start_xvfb 2600x1800
trap 'kill ${app:-} $XVFB_PID 2>/dev/null || true' EXIT

# A window is pictured once it has painted, which nothing outside shows: half a second after it
# comes on screen.
wait_for() { # window name regex -> id, or fail
    local id
    id=$(wait_window "$1") || { echo "no window named $1" >&2; exit 1; }
    sleep 0.5
    echo "$id"
}

QT_SCALE_FACTOR=$scale build/app/dalvira >/dev/null 2>&1 &
app=$!
about=$(wait_for '^ $')
xdotool mousemove --window "$about" "$(at 250)" "$(at 150)" click 1   # dismiss the splash
main=$(wait_for '^Dalvira$')

# Content coordinates of the design, below the menu bar.
menu=$(( $(xwininfo -id "$main" | awk '/Height:/ {print $2}') - $(at 410) ))
type_at() { # x y text, in layout pixels
    xdotool mousemove --window "$main" "$(at "$1")" $(( $(at "$2") + menu )) click 1
    xdotool type --delay 20 "$3"
}
worked_example first
for k in "${!normal[@]}"; do
    x=$(( 145 + 45 * k ))
    type_at "$x" 177 "${normal[$k]}"
    type_at "$x" 207 "${abnormal[$k]}"
done
type_at 300 275 "Reading test scores, exceptional vs other children"
xdotool mousemove --window "$main" "$(at 69)" $(( $(at 375) + menu )) click 1   # Calculate
sleep 0.7
import -window "$main" "$folder/main-window$suffix.png"

# Without a window manager every window opens at the top-left corner: move each aside once
# it has been taken.
xdotool mousemove --window "$main" "$(at 35)" $(( $(at 119) + menu )) click 1   # "?"
description=$(wait_for '^Description$')
import -window "$description" "$folder/description-window$suffix.png"
xdotool windowmove "$description" "$(at 700)" 0

xdotool mousemove --window "$main" "$(at 542)" $(( $(at 375) + menu )) click 1   # Graph
graph=$(wait_for '^ROC Graph$')
import -window "$graph" "$folder/graph-window$suffix.png"
xdotool windowmove "$graph" 0 "$(at 480)"

xdotool mousemove --window "$main" "$(at 300)" $(( $(at 20) + menu )) click 1
xdotool key ctrl+d                                                        # Window > Details
details=$(wait_for '^Details$')
import -window "$details" "$folder/details-window$suffix.png"
echo "wrote main-window.png, description-window.png, graph-window.png and details-window.png in $folder"
