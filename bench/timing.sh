# The benchmark scripts' timing, sourced after they set timed (the timed
# program of bench/CMakeLists.txt) and work (their folder; times go in
# $work/times/, one file a case, a line a round).

t() {  # case, command...: appends "seconds KiB" to the case's times
    c=$1; shift
    "$timed" "$work/times/$c" "$@"
}
median() {  # case, column: the median of the case's rounds
    sort -n -k"$2" "$work/times/$1" | "${awk:-awk}" -v k="$2" '{ v[NR] = $k } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
