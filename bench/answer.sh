#!/usr/bin/env bash
# Whole process, side by side in one run: Dalvira and the bare Qt Widgets program of
# bench/bare_program.cpp, alternately, each driven as fast as it takes input (no fixed waits):
# launch, the splash on screen, a click, the main window on screen, the first worked example
# typed, Return to calculate, Ctrl+Q (and Discard, as Dalvira asks about the typed table).
# Reports the medians of N runs of each and their ratios:
# launch to answer and exit, splash dismissed to main window on screen, peak resident memory.
# Usage: bench/answer.sh [runs] (default 9). Needs a built tree and scripts/deps.sh's packages.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}

source scripts/lib/xvfb.sh
source scripts/lib/worked_examples.sh
start_xvfb 1024x768
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm $XVFB_PID 2>/dev/null || true' EXIT
sleep 1 # the window manager settles once, before any timing

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
wait_window() { # name-regex [id to skip] -> window id, polling tightly for at most 20 s
    local id="" deadline=$(( $(now_ms) + 20000 ))
    while [ -z "$id" ]; do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx "${2:-none}" | head -1 || true)
        [ "$(now_ms)" -lt "$deadline" ] || { echo "no window named $1" >&2; exit 1; }
    done
    echo "$id"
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
run_one() { # executable -> "answer_ms window_ms peak_kib"
    local t0 t2 t3 t4 splash win pid
    t0=$(now_ms)
    /usr/bin/time -f %M -o "$peakfile" "$1" >/dev/null 2>&1 &
    pid=$!
    splash=$(wait_window '^ $')
    xdotool mousemove --window "$splash" 250 150 click 1
    t2=$(now_ms)
    win=$(wait_window '^Dalvira$')
    t3=$(now_ms)
    xdotool key --delay 0 "${keys[@]}" Return
    [ -z "${ANSWER_SHOT:-}" ] || import -window root "$ANSWER_SHOT.$(basename "$1").png"
    xdotool key --delay 0 ctrl+q
    if [ "$1" = build/app/dalvira ]; then
        # Dalvira never drops a typed table unasked: Save, Discard, Cancel; Tab to Discard
        # once the question has the keyboard. The bare program has nothing to ask.
        question=$(wait_window '^Dalvira$' "$win")
        local deadline=$(( $(now_ms) + 20000 ))
        until [ "$(xdotool getwindowfocus 2>/dev/null)" = "$question" ]; do
            [ "$(now_ms)" -lt "$deadline" ] || { echo "the question never had the keyboard" >&2; exit 1; }
        done
        xdotool key --delay 0 Tab space
    fi
    wait "$pid"
    t4=$(now_ms)
    echo "$((t4 - t0)) $((t3 - t2)) $(cat "$peakfile")"
}

declare -A answer window peak
for _ in $(seq "$runs"); do
    for who in dalvira bare; do
        exe=build/app/dalvira
        [ "$who" = bare ] && exe=build/bench/bare_program
        read -r a w p < <(run_one "$exe")
        answer[$who]+="$a "; window[$who]+="$w "; peak[$who]+="$p "
    done
done
rm -f "$peakfile"

median() { printf '%s\n' $1 | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
echo "runs: $runs each, alternating"
for what in answer window peak; do
    declare -n values=$what
    d=$(median "${values[dalvira]}"); b=$(median "${values[bare]}")
    unit=ms; [ "$what" = peak ] && unit=KiB
    echo "$what: Dalvira $d $unit, bare Qt $b $unit, ratio $(ratio "$d" "$b")"
done
