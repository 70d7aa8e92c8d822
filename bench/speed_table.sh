#!/usr/bin/env bash
# Speed in one run, medians, as a Markdown table: Dalvira's own operations beside what a user
# would otherwise wait for the same area and standard error (R with pROC, Debian's Python with
# scikit-learn, each as a whole process). Needs a built tree; installs the comparison tools
# (r-cran-proc, python3-sklearn, hyperfine) if they are missing. Usage: bench/speed_table.sh
set -euo pipefail
cd "$(dirname "$0")/.."
need=()
for p in r-cran-proc python3-sklearn hyperfine; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
    as_root=(); [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    "${as_root[@]}" apt-get update >/dev/null
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source scripts/lib/worked_examples.sh
worked_example first
counts() { local IFS=,; echo "$*"; } # words -> "a,b,c"

median_of() { # google benchmark name -> median as "value unit"
    awk -v n="$1_median" '$1 == n {print $2, $3}' "$work/bench.txt"
}
build/bench/core_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true >"$work/bench.txt" 2>/dev/null
build/bench/ui_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true >>"$work/bench.txt" 2>/dev/null
bench/startup.sh 9 >"$work/startup.txt"
bench/answer.sh 9 >"$work/answer.txt"

# The first worked example as single cases: category as the score, 1 for the abnormal group.
cat >"$work/roc.R" <<R
suppressMessages(library(pROC))
normal <- c($(counts "${normal[@]}"))
abnormal <- c($(counts "${abnormal[@]}"))
cuts <- seq_along(normal)
score <- c(rep(cuts, normal), rep(cuts, abnormal))
group <- c(rep(0, sum(normal)), rep(1, sum(abnormal)))
r <- roc(group, score, levels = c(0, 1), direction = "<", quiet = TRUE)
cat(sprintf("%.4f %.4f\n", as.numeric(auc(r)), sqrt(var(r))))
R
cat >"$work/roc.py" <<PY
import numpy as np
from sklearn.metrics import roc_auc_score
normal = [$(counts "${normal[@]}")]
abnormal = [$(counts "${abnormal[@]}")]
cuts = np.arange(1, len(normal) + 1)
score = np.concatenate([np.repeat(cuts, normal), np.repeat(cuts, abnormal)])
group = np.concatenate([np.zeros(sum(normal)), np.ones(sum(abnormal))])
a = roc_auc_score(group, score)
nn, na = sum(normal), sum(abnormal)
q1, q2 = a / (2 - a), 2 * a * a / (1 + a)
se = np.sqrt((a * (1 - a) + (na - 1) * (q1 - a * a) + (nn - 1) * (q2 - a * a)) / (nn * na))
print(f"{a:.4f} {se:.4f}")
PY
r_out=$(Rscript "$work/roc.R")
py_out=$(/usr/bin/python3 "$work/roc.py")
hyperfine --runs 9 --warmup 1 --export-json "$work/whole.json" \
    "Rscript $work/roc.R" "/usr/bin/python3 $work/roc.py" >/dev/null 2>&1
whole() { python3 -c "import json,sys; r=json.load(open('$work/whole.json'))['results'][$1]; print(f\"{r['median']*1000:.0f} ms\")"; }
startup() { awk -F': *' -v k="$1" '$1 ~ k {print $2}' "$work/startup.txt" | sed 's/ (median)//'; }
side() { # answer|shown|painted|peak -> "Dalvira X, bare Qt Y: ratio R"
    awk -v k="$1" '$1 == k":" {gsub(",", ""); printf "%s %s / %s %s: %sx", $3, $4, $7, $8, $10}' "$work/answer.txt"
}

cat <<TABLE
| what | median |
|---|---|
| Calculate (first worked example, validation to display texts) | $(median_of BM_CalculateFirstExample) |
| the same, the curve, area, SE and p alone | $(median_of BM_CurveAndPFirstExample) |
| report with the binormal fit (first worked example) | $(median_of BM_ReportFirstExample) |
| main window built and shown | $(median_of BM_ControlWndShown) |
| Graph pressed to graph window shown (drawn) | $(median_of BM_GraphPressedToWindowShown) |
| one graph page printed to a PDF file, written safely | $(median_of BM_PrintGraphPageToPdf) |
| Description window built and shown | $(median_of BM_DescriptionWindowShown) |
| whole process: launch to splash on screen (Xvfb) | $(startup 'launch to splash') |
| whole process: splash dismissed to main window on screen (Xvfb) | $(startup 'dismissal') |
| Dalvira peak resident memory | $(startup 'peak') |
| whole process, launch to answer painted: Dalvira / bare Qt Widgets program (Xvfb with openbox, side by side) | $(side answer) |
| splash dismissed to main window shown, timed in the process: Dalvira / bare Qt (side by side) | $(side shown) |
| splash dismissed to main window painted, timed in the process: Dalvira / bare Qt (side by side) | $(side painted) |
| peak resident memory: Dalvira / bare Qt (side by side) | $(side peak) |
| R with pROC, whole process: area and SE ($r_out) | $(whole 0) |
| Python with scikit-learn, whole process: area and SE ($py_out) | $(whole 1) |
TABLE
