#!/usr/bin/env bash
# Whole process, side by side in one run: Dalvira and the bare Qt Widgets program of
# bench/bare_program.cpp, alternately, each driven as fast as it takes input (no fixed waits):
# launch, the splash on screen, a click, the main window on screen, the first worked example
# typed, Return to calculate, the answer painted. Reports the medians of N runs of each and
# their ratios: launch to answer painted; splash dismissed to main window shown (built, laid out
# and handed to the window system) and to main window painted (after the window manager has
# mapped it); peak resident memory.
# The moments are taken inside each process (the "dalvira.timing" log), since the driver's own
# polling takes longer than the steps themselves.
# Usage: bench/answer.sh [runs] (default 9). Needs a built tree and scripts/deps.sh's packages.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}

source scripts/lib/xvfb.sh
source scripts/lib/windows.sh
source scripts/lib/worked_examples.sh
start_xvfb 1024x768
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm $XVFB_PID 2>/dev/null || true' EXIT
sleep 1 # the window manager settles once, before any timing

wait_window() { # name-regex [id to skip] -> window id, polling tightly for at most 20 s
    poll 20 0 visible_window "$@" || { echo "no window named $1" >&2; exit 1; }
}

# The first worked example: normal counts of cut scores 1-10, then the nonnormal ones.
worked_example first
keys=()
for row in normal abnormal; do
    declare -n counts=$row
    for k in $(seq 0 9); do
        n=${counts[$k]:-}
        for ((i = 0; i < ${#n}; i++)); do keys+=("${n:i:1}"); done
        keys+=(Tab)
    done
    unset -n counts
done
unset 'keys[${#keys[@]}-1]'

peakfile=$(mktemp)
logfile=$(mktemp)
moment() { # name -> microseconds, once the program has logged it (at most 20 s)
    local at="" deadline=$(( $(now_ms) + 20000 ))
    while [ -z "$at" ]; do
        at=$(awk -v m="dalvira.timing: $1" 'index($0, m) == 1 {print $NF}' "$logfile")
        [ "$(now_ms)" -lt "$deadline" ] || { echo "no \"$1\" logged" >&2; exit 1; }
    done
    echo "$at"
}
run_one() { # executable -> "answer_ms shown_ms painted_ms peak_kib"
    local t0 splash pid dismissed shown painted answered
    t0=$(date +%s%6N)
    QT_LOGGING_RULES="dalvira.timing.debug=true" \
        /usr/bin/time -f %M -o "$peakfile" "$1" >/dev/null 2>"$logfile" &
    pid=$!
    splash=$(wait_window '^ $')
    xdotool mousemove --window "$splash" 250 150 click 1
    wait_window '^Dalvira$' >/dev/null
    xdotool key --delay 0 "${keys[@]}" Return
    answered=$(moment "answer painted")
    dismissed=$(moment "splash dismissed")
    shown=$(moment "main window shown")
    painted=$(moment "main window painted")
    [ -z "${ANSWER_SHOT:-}" ] || import -window root "$ANSWER_SHOT.$(basename "$1").png"
    # The answer is on screen: the run is over. (Dalvira would ask about the unsaved table.)
    pkill -P "$pid"
    wait "$pid" || true
    awk -v a="$answered" -v t="$t0" -v d="$dismissed" -v s="$shown" -v p="$painted" \
        -v m="$(tail -1 "$peakfile")" \
        'BEGIN {printf "%.1f %.1f %.1f %d\n", (a - t) / 1000, (s - d) / 1000, (p - d) / 1000, m}'
}

declare -A answer shown painted peak
for _ in $(seq "$runs"); do
    for who in dalvira bare; do
        exe=build/app/dalvira
        [ "$who" = bare ] && exe=build/bench/bare_program
        read -r a s w p < <(run_one "$exe")
        answer[$who]+="$a "; shown[$who]+="$s "; painted[$who]+="$w "; peak[$who]+="$p "
    done
done
rm -f "$peakfile" "$logfile"

median() { printf '%s\n' $1 | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
echo "runs: $runs each, alternating"
for what in answer shown painted peak; do
    declare -n values=$what
    d=$(median "${values[dalvira]}"); b=$(median "${values[bare]}")
    unit=ms; [ "$what" = peak ] && unit=KiB
    echo "$what: Dalvira $d $unit, bare Qt $b $unit, ratio $(ratio "$d" "$b")"
done
