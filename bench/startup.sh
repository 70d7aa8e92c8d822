#!/usr/bin/env bash
# Start-up of the real executable in Xvfb: launch to the splash on screen, the splash's
# dismissal to the main window on screen, and the process's peak memory. Median of N runs.
# Usage: bench/startup.sh [runs] (default 9). Needs a built tree and the packages of
# scripts/deps.sh --test (Xvfb, xdotool, and GNU time for the peak memory).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
exe=build/app/dalvira

source scripts/lib/xvfb.sh
start_xvfb 800x600
trap 'kill $XVFB_PID 2>/dev/null || true' EXIT

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
wait_window() { # name-regex -> window id, polling tightly for at most 20 s
    local id="" deadline=$(( $(now_ms) + 20000 ))
    while [ -z "$id" ]; do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
        [ "$(now_ms)" -lt "$deadline" ] || { echo "no window named $1" >&2; exit 1; }
    done
    echo "$id"
}

splash=(); main=(); peak=()
for _ in $(seq "$runs"); do
    t0=$(now_ms)
    /usr/bin/time -f %M -o /tmp/dalvira-peak.$$ "$exe" >/tmp/dalvira-startup.log 2>&1 &
    pid=$!
    about=$(wait_window '^ $')
    t1=$(now_ms)
    xdotool mousemove --window "$about" 250 150 click 1
    t2=$(now_ms)
    win=$(wait_window '^Dalvira$')
    t3=$(now_ms)
    xdotool mousemove --window "$win" 300 100 key ctrl+q
    wait "$pid"
    splash+=($((t1 - t0))); main+=($((t3 - t2))); peak+=($(cat /tmp/dalvira-peak.$$))
done
rm -f /tmp/dalvira-peak.$$

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "runs: $runs"
echo "launch to splash on screen:        $(median "${splash[@]}") ms (median)"
echo "dismissal to main window on screen: $(median "${main[@]}") ms (median)"
echo "peak resident memory:               $(median "${peak[@]}") KiB (median)"
