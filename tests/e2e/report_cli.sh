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
done
# Standard input that is no text is refused at its first piece, not read to its end.
timeout 5 "$exe" --report --scores - </dev/zero >/dev/null 2>"$work/err"
check "scores from /dev/zero" 2 $?
grep -q 'holds NUL bytes' "$work/err" || { echo "FAIL: /dev/zero message: $(cat "$work/err")"; fail=1; }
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
paired="$(dirname "$0")/../../../shared/examples/paired-scores.csv"
if [ -f "$paired" ]; then
    "$exe" --report --scores "$paired" --score test_a --score test_b --format json >"$work/paired.json" 2>"$work/err"
    check "paired comparison" 0 $?
    grep -q '"paired": true' "$work/paired.json" && grep -q '"z": 1.61174' "$work/paired.json" &&
        grep -q '"p": 0.107017' "$work/paired.json" || { echo "FAIL: paired comparison: $(head -c 600 "$work/paired.json")"; fail=1; }
fi
printf 'normal,30,19,8,2,1\nabnormal,5,6,5,12,22\n' >"$work/other.csv"
"$exe" --compare "$work/ct.csv" "$work/other.csv" >"$work/out" 2>"$work/err"
check "unpaired comparison" 0 $?
grep -q 'The areas differ by .0325, 95% CI -.0613 to .1263, p .4971.' "$work/out" || { echo "FAIL: unpaired comparison: $(cat "$work/out" "$work/err")"; fail=1; }

# Scores whose status coding is not known stop, naming the option that says it.
printf 'group,score\nA,1\nB,2\nA,3\n' >"$work/coded.csv"
"$exe" --report --scores "$work/coded.csv" >/dev/null 2>"$work/err"
check "unknown coding" 2 $?
grep -q -- '--abnormal VALUE' "$work/err" || { echo "FAIL: unknown coding message: $(cat "$work/err")"; fail=1; }
"$exe" --report --scores "$work/coded.csv" --abnormal B >/dev/null 2>"$work/err"
check "coding given" 0 $?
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
exit $fail
