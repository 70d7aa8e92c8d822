# Sourced by the scripts that type a worked example. The examples and their known answers live
# in tests/data/worked_examples.csv, the file the C++ tests and benchmarks read too.
# worked_example NAME (first, second) sets:
#   normal, abnormal       arrays of counts, cut score 1 first; later cut scores stay empty
#   column_totals          array, the total of each cut score in use
#   normal_total, abnormal_total, total, area, se, z, p
#                          the texts the main window shows for them
worked_example() {
    local file name n a c
    file="$(dirname "${BASH_SOURCE[0]}")/../../tests/data/worked_examples.csv"
    while IFS=, read -r name n a normal_total abnormal_total total c area se z p; do
        [ "$name" = "$1" ] || continue
        read -ra normal <<<"$n"
        read -ra abnormal <<<"$a"
        read -ra column_totals <<<"$c"
        return 0
    done <"$file"
    echo "no worked example named $1 in $file" >&2
    return 1
}
