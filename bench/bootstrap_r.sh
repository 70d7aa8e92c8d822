#!/usr/bin/env bash
# The stratified bootstrap of the area, 2000 replicates on 10^5 binormal cases (60% normal
# N(0, 1), 40% abnormal N(1, 1), six decimals): Dalvira's (bench/bootstrap_bench, on every core
# and on one) beside R with pROC, ci.auc(method = "bootstrap", boot.n = 2000), on the same cases,
# which the benchmark writes to a CSV in the same run. Prints a Markdown table of the wall and CPU
# time of the bootstrap alone (R's roc() and the reading of the file not counted) and the
# intervals.
# Installs r-cran-proc if missing.
# Usage: bench/bootstrap_r.sh [build folder]   (default build, configured with -DDALVIRA_BENCH=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bench=$build/bench/bootstrap_bench
[ -x "$bench" ] || {
    echo "build the benchmark first: cmake --build $build --target bootstrap_bench (DALVIRA_BENCH=ON)" >&2
    exit 1
}

if ! dpkg-query -W -f='${Status}' r-cran-proc 2>/dev/null | grep -q 'install ok installed'; then
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    "${as_root[@]}" apt-get update >/dev/null
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends r-cran-proc >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

DALVIRA_BOOTSTRAP_CSV="$work/cases.csv" "$bench" --benchmark_filter='BM_Bootstrap2000/' \
    --benchmark_format=json >"$work/dalvira.json" 2>/dev/null

cat >"$work/boot.R" <<'R'
suppressMessages(library(pROC))
d <- read.csv(commandArgs(TRUE)[1])
r <- roc(d$status, d$score, levels = c(0, 1), direction = "<", quiet = TRUE)
set.seed(20261214)
t <- system.time(ci <- ci.auc(r, method = "bootstrap", boot.n = 2000, boot.stratified = TRUE,
                              progress = "none"))
cat(sprintf("%.1f %.1f %.6f %.6f %.6f\n", t[["elapsed"]], t[["user.self"]] + t[["sys.self"]],
            as.numeric(auc(r)), ci[1], ci[3]))
R
read -r rt rcpu rarea rlow rhigh < <(Rscript "$work/boot.R" "$work/cases.csv")

echo "| program | wall time | CPU time | area | 95% interval |"
echo "|---|---|---|---|---|"
python3 - "$work/dalvira.json" <<'PY'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    threads = "every core" if b["name"].split("/")[1] == "0" else "one thread"
    print(f"| Dalvira, {threads} | {b['real_time'] / 1000:.2f} s | {b['cpu_time'] / 1000:.2f} s "
          f"| {b['area']:.6f} "
          f"| {b['low']:.6f} to {b['high']:.6f} |")
PY
echo "| R pROC ci.auc | ${rt} s | ${rcpu} s | ${rarea} | ${rlow} to ${rhigh} |"
