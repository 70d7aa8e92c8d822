#!/usr/bin/env bash
# Raw scores at 10^4 to 10^7 cases: `dalvira --report --scores` beside R with pROC (read.csv,
# roc, ci.auc by DeLong) and Python with scikit-learn (loadtxt, roc_auc_score), each as the whole
# process a user waits for, in one run. Prints a Markdown table of median times and peak memory,
# with Dalvira's ratio to each, and beside the floor (build/bench/scores_floor: the two columns
# read with from_chars and sorted, nothing more) and the default JSON report. Installs r-cran-proc, python3-sklearn and GNU time if missing.
# Usage: bench/scores_bench.sh [runs] [largest power of ten]   (defaults 3 and 7)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
largest=${2:-7}
exe=build/app/dalvira
floor=build/bench/scores_floor
[ -x "$exe" ] || { echo "build Dalvira first (scripts/run.sh or scripts/test.sh)" >&2; exit 1; }
[ -x "$floor" ] || cmake --build build --target scores_floor >/dev/null

need=()
for p in r-cran-proc python3-sklearn time; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    "${as_root[@]}" apt-get update >/dev/null
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/roc.R" <<'R'
suppressMessages(library(pROC))
d <- read.csv(commandArgs(TRUE)[1])
r <- roc(d$status, d$score, levels = c(0, 1), direction = "<", quiet = TRUE)
ci <- ci.auc(r, method = "delong")
cat(sprintf("%.4f %.4f %.4f\n", as.numeric(auc(r)), ci[1], ci[3]))
R
cat >"$work/roc.py" <<'PY'
import sys
import numpy as np
from sklearn.metrics import roc_auc_score
d = np.loadtxt(sys.argv[1], delimiter=",", skiprows=1)
print(f"{roc_auc_score(d[:, 0], d[:, 1]):.4f}")
PY

# Median seconds and peak KiB of `runs` runs of a command.
measure() {
    local times=() mems=()
    for _ in $(seq "$runs"); do
        /usr/bin/time -f "%e %M" -o "$work/t" "$@" >/dev/null 2>&1 || { echo "- -"; return; }
        read -r t m <"$work/t"
        times+=("$t"); mems+=("$m")
    done
    local mt mm
    mt=$(printf '%s\n' "${times[@]}" | sort -g | sed -n "$(( (runs + 1) / 2 ))p")
    mm=$(printf '%s\n' "${mems[@]}" | sort -g | sed -n "$(( (runs + 1) / 2 ))p")
    echo "$mt $mm"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || a == 0) print "-"; else printf "%.1fx", b / a }'; }

echo "| cases | Dalvira | JSON | floor | R pROC | Python | Dalvira MB | R MB | Python MB | R / Dalvira time | Python / Dalvira time | Dalvira / floor | R / Dalvira memory |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
for power in $(seq 4 "$largest"); do
    n=$((10 ** power))
    file="$work/scores-$n.csv"
    # Binormal scores: 60% normal N(0, 1), 40% abnormal N(1, 1), six decimals.
    awk -v n="$n" 'BEGIN { srand(1); print "status,score";
        for (i = 0; i < n; i++) { s = rand() < 0.4; u = rand(); v = rand();
            z = sqrt(-2 * log(1 - u)) * cos(6.283185307179586 * v);
            printf "%d,%.6f\n", s, z + s } }' >"$file"
    read -r dt dm < <(measure "$exe" --report --scores "$file")
    read -r jt _ < <(measure "$exe" --report --scores "$file" --format json)
    read -r ft _ < <(measure "$floor" "$file")
    read -r rt rm < <(measure Rscript "$work/roc.R" "$file")
    read -r pt pm < <(measure /usr/bin/python3 "$work/roc.py" "$file")
    mb() { awk -v k="$1" 'BEGIN { if (k == "-") print "-"; else printf "%.0f", k / 1024 }'; }
    echo "| 10^$power | ${dt} s | ${jt} s | ${ft} s | ${rt} s | ${pt} s | $(mb "$dm") | $(mb "$rm") | $(mb "$pm") | $(ratio "$dt" "$rt") | $(ratio "$dt" "$pt") | $(ratio "$ft" "$dt") | $(ratio "$dm" "$rm") |"
    rm -f "$file"
done
