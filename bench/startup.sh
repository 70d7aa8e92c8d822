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
source scripts/lib/windows.sh
start_xvfb 800x600
trap 'kill $XVFB_PID 2>/dev/null || true' EXIT

wait_window() { # name-regex [id to skip] -> window id, polling tightly for at most 20 s
    poll 20 0 visible_window "$@" || { echo "no window named $1" >&2; exit 1; }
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
