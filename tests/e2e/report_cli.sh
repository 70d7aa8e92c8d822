#!/usr/bin/env bash
# The real executable prints reports with no display at all, and says why it cannot.
set -u
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
fail=0
check() { # description, expected status, actual status
    if [ "$2" != "$3" ]; then echo "FAIL: $1: status $3, expected $2"; fail=1; fi
}

# The second worked example: the CT ratings.
source "$(dirname "$0")/../../scripts/lib/worked_examples.sh"
worked_example second || exit 1
rows=$(IFS=,; printf '%s\n%s\n' "${normal[*]}" "${abnormal[*]}")
printf 'title,CT scans\n%s\n' "$rows" >"$work/ct.csv"
for format in text csv json; do
    "$exe" --report "$work/ct.csv" --format "$format" >"$work/out.$format" 2>"$work/err"
    check "$format" 0 $?
    [ -s "$work/err" ] && { echo "FAIL: $format wrote to stderr: $(cat "$work/err")"; fail=1; }
done
grep -q '95% CI .8330 to .9534' "$work/out.text" || { echo "FAIL: text lacks the DeLong interval"; fail=1; }
grep -q '^se_delong,0.0307244' "$work/out.csv" || { echo "FAIL: csv lacks se_delong"; fail=1; }
grep -q '"best_cut_youden": 4' "$work/out.json" || { echo "FAIL: json lacks best_cut_youden"; fail=1; }

# Standard input, and the exit statuses of a stopping table and of a file that is no table.
printf '%s\n' "$rows" | "$exe" --report - >/dev/null 2>&1
check "standard input" 0 $?
printf '0,0,0,0\n0,0,0,0\n' | "$exe" --report - >/dev/null 2>"$work/err"
check "no data" 1 $?
grep -qx 'No data. Enter data for cutscores.' "$work/err" || { echo "FAIL: no data message: $(cat "$work/err")"; fail=1; }
"$exe" --report "$work/missing.csv" >/dev/null 2>"$work/err"
check "missing file" 2 $?
grep -q 'cannot be read' "$work/err" || { echo "FAIL: missing file message"; fail=1; }

# What is not a file is refused at once, by name: a device, a folder, a named pipe.
mkfifo "$work/fifo"
for path in /dev/zero "$work" "$work/fifo"; do
    timeout 5 "$exe" --report "$path" >/dev/null 2>"$work/err"
    check "refused $path" 2 $?
    timeout 5 "$exe" --report --scores "$path" >/dev/null 2>"$work/err"
    check "refused scores $path" 2 $?
    timeout 5 "$exe" --report --readers "$path" >/dev/null 2>"$work/err"
    check "refused reader study $path" 2 $?
done
# Standard input that is no text is refused at its first piece, not read to its end.
timeout 5 "$exe" --report --scores - </dev/zero >/dev/null 2>"$work/err"
check "scores from /dev/zero" 2 $?
grep -q 'holds NUL bytes' "$work/err" || { echo "FAIL: /dev/zero message: $(cat "$work/err")"; fail=1; }
timeout 5 "$exe" --report --readers - </dev/zero >/dev/null 2>"$work/err"
check "reader study from /dev/zero" 2 $?
grep -q 'holds NUL bytes' "$work/err" || { echo "FAIL: /dev/zero study message: $(cat "$work/err")"; fail=1; }
# Text first, a NUL later: refused where it comes, not after reading on to the end.
{ printf 'reader,test,case,truth,rating\n1,1,a,0,1\n'; cat /dev/zero; } |
    timeout 5 "$exe" --report --readers - >/dev/null 2>"$work/err"
check "reader study running into NUL bytes" 2 $?
grep -q 'holds NUL bytes' "$work/err" || { echo "FAIL: NUL study message: $(cat "$work/err")"; fail=1; }
head -c 2000000 /dev/zero | tr '\0' '\n' >"$work/big.csv"
timeout 5 "$exe" --report "$work/big.csv" >/dev/null 2>"$work/err"
check "a 2 MB table" 2 $?
grep -q 'larger than 1 MB' "$work/err" || { echo "FAIL: 2 MB table message: $(cat "$work/err")"; fail=1; }

# A report that cannot be written fails.
"$exe" --report "$work/ct.csv" >/dev/full 2>"$work/err"
check "report to a full device" 1 $?
grep -q 'could not be written' "$work/err" || { echo "FAIL: /dev/full message: $(cat "$work/err")"; fail=1; }
"$exe" --report --scores "$work/ct.csv" >/dev/full 2>/dev/null
[ $? -ne 0 ] || { echo "FAIL: scores report to /dev/full succeeded"; fail=1; }
# Two tests compared: two columns of one file (paired), two tables (independent samples).
paired="$(dirname "$0")/../data/paired_scores.csv"
"$exe" --report --scores "$paired" --score test_a --score test_b --format json >"$work/paired.json" 2>"$work/err"
check "paired comparison" 0 $?
grep -q '"paired": true' "$work/paired.json" && grep -q '"z": 1.61174' "$work/paired.json" &&
    grep -q '"p": 0.107017' "$work/paired.json" || { echo "FAIL: paired comparison: $(head -c 600 "$work/paired.json")"; fail=1; }
printf 'normal,30,19,8,2,1\nabnormal,5,6,5,12,22\n' >"$work/other.csv"
"$exe" --compare "$work/ct.csv" "$work/other.csv" >"$work/out" 2>"$work/err"
check "unpaired comparison" 0 $?
grep -q 'The areas differ by .0325, 95% CI -.0618 to .1269, p .4978.' "$work/out" || { echo "FAIL: unpaired comparison: $(cat "$work/out" "$work/err")"; fail=1; }

# Headers are read by their words; ten cases with a status and a rating are no table of ten
# categories, and every report says which reading each file got.
printf 'Abnormal cases,Normal cases\n3,33\n2,6\n2,6\n11,11\n33,2\n' >"$work/swapped.csv"
"$exe" --report "$work/swapped.csv" >"$work/out" 2>"$work/err"
check "header by its words" 0 $?
grep -q '^Area (trapezoidal)  *.8932$' "$work/out" || { echo "FAIL: swapped header: $(cat "$work/out" "$work/err")"; fail=1; }
printf 'truth,rating\n0,1\n1,5\n0,2\n1,6\n0,3\n1,7\n0,4\n1,8\n0,5\n1,9\n' >"$work/cases.csv"
"$exe" --report "$work/cases.csv" >"$work/out" 2>"$work/err"
check "cases opened as a table" 2 $?
grep -q -- '--report --scores' "$work/err" || { echo "FAIL: cases as a table: $(cat "$work/out" "$work/err")"; fail=1; }
"$exe" --compare "$work/ct.csv" "$work/cases.csv" >"$work/out" 2>"$work/err"
check "a table compared with cases" 0 $?
grep -q '^Area, .*cases.csv  *.9800$' "$work/out" && grep -q '^Reading  *table$' "$work/out" &&
    grep -q '^Reading  *scores$' "$work/out" || { echo "FAIL: compared readings: $(cat "$work/out" "$work/err")"; fail=1; }

# A file name that is no UTF-8 and holds an escape sequence: valid UTF-8 and no control
# character in any format.
hostile="$work/caf"$'\xe9 \x1b[2J'".csv"
cp "$work/cases.csv" "$hostile"
for format in text csv json; do
    "$exe" --report --scores "$hostile" --format "$format" >"$work/out" 2>"$work/err"
    check "hostile name, $format" 0 $?
    iconv -f UTF-8 -t UTF-8 "$work/out" >/dev/null 2>&1 || { echo "FAIL: $format is not UTF-8"; fail=1; }
    LC_ALL=C grep -q $'\x1b' "$work/out" && { echo "FAIL: $format holds an escape character"; fail=1; }
done
grep -q '"file_name": "not UTF-8; shown read as Windows-1252"' "$work/out" || { echo "FAIL: json does not say the name is not UTF-8"; fail=1; }

# Scores whose status coding is not known stop, naming the option that says it.
printf 'group,score\nA,1\nB,2\nA,3\n' >"$work/coded.csv"
"$exe" --report --scores "$work/coded.csv" >/dev/null 2>"$work/err"
check "unknown coding" 2 $?
grep -q -- '--abnormal VALUE' "$work/err" || { echo "FAIL: unknown coding message: $(cat "$work/err")"; fail=1; }
"$exe" --report --scores "$work/coded.csv" --abnormal B >/dev/null 2>"$work/err"
check "coding given" 0 $?
# A reader study: the published one, by the jackknife.
study="$(dirname "$0")/../data/reader-study.csv"
"$exe" --report --readers "$study" --covariance jackknife >"$work/study" 2>"$work/err"
check "reader study" 0 $?
grep -q 'F(1, 15.26) = 4.46, p = .0517' "$work/study" || { echo "FAIL: reader study: $(cat "$work/study" "$work/err")"; fail=1; }
# Numbers that read two ways stop, naming the option that settles them, in a report and a
# comparison alike.
printf 'status;score\n0;1.200\n1;1.476\n0;2.381\n1;3.100\n0;1.100\n1;2.900\n' >"$work/marks.csv"
"$exe" --report --scores "$work/marks.csv" >/dev/null 2>"$work/err"
check "two readings" 2 $?
grep -q -- '--decimal point or --decimal comma' "$work/err" || { echo "FAIL: two readings message: $(cat "$work/err")"; fail=1; }
"$exe" --report --scores "$work/marks.csv" --decimal comma --format json >"$work/out" 2>/dev/null
check "decimal mark given" 0 $?
grep -q '"numbers": "decimal comma, points grouping thousands (given)"' "$work/out" || { echo "FAIL: numbers not said: $(head -c 400 "$work/out")"; fail=1; }
"$exe" --compare "$work/marks.csv" "$work/marks.csv" --decimal point >/dev/null 2>"$work/err"
check "decimal mark of a comparison" 0 $?

# One marker for a paper: bootstrap intervals with a printed seed that repeats them, the partial
# area and predictive values, in valid JSON; options that need a bootstrap or one test refused.
marker=(--report --scores "$paired" --score test_a --bootstrap 2000 --seed 11 --sensitivity-at .9
        --partial-specificity .8 --prevalence .2 --format json)
"$exe" "${marker[@]}" >"$work/marker.json" 2>"$work/err"
check "marker report" 0 $?
"$exe" "${marker[@]}" | cmp -s - "$work/marker.json" || { echo "FAIL: the same seed gave another report"; fail=1; }
python3 - "$work/marker.json" <<'PY' || fail=1
import json, sys
u = json.load(open(sys.argv[1]))["ungrouped"]
b, p, v = u["bootstrap"], u["partial_area"], u["predictive_values"]
low, high = b["ci95_area"]
ok = (b["replicates"] == 2000 and b["seed"] == 11 and low < u["area"] < high
      and abs(u["ci95_delong"][0] - low) < 0.02 and abs(u["ci95_delong"][1] - high) < 0.02
      and b["sensitivity_at"]["specificity"] == 0.9 and p["focus"] == "specificity"
      and p["from"] == 0.8 and 0.5 <= p["standardized"] <= 1 and v["prevalence"] == 0.2
      and all("ppv" in row and "npv" in row for row in u["thresholds"]))
if not ok: print("FAIL: marker report:", json.dumps({k: u[k] for k in ("bootstrap", "partial_area", "predictive_values")}))
sys.exit(0 if ok else 1)
PY
"$exe" --report "$work/ct.csv" --seed 3 >/dev/null 2>"$work/err"
check "a seed without a bootstrap" 2 $?
"$exe" --report --scores "$paired" --score test_a --score test_b --prevalence .2 >/dev/null 2>"$work/err"
check "predictive values of two tests" 2 $?
grep -q "goes with the report of one test" "$work/err" || { echo "FAIL: two tests message: $(cat "$work/err")"; fail=1; }
exit $fail
