#!/bin/sh
# What linking PROJ costs each start of gridpin-map: an empty C++ program
# beside the same program linked with PROJ, started in turn, medians of
# the wall time and of the peak memory.
#   bench/start/run.sh BENCH_BUILD [STARTS]
# BENCH_BUILD holds start_bare, start_proj and timed (bench/CMakeLists.txt).
set -eu
bp=$1
starts=${2:-200}
work=$(mktemp -d "${TMPDIR:-/tmp}/gridpin-start.XXXXXX")
trap 'rm -rf "$work"' EXIT
[ -x "$bp/start_proj" ] || { echo "start: start_proj was not built (PROJ missing)" >&2; exit 1; }
i=0
while [ $i -lt "$starts" ]; do
    "$bp/timed" "$work/bare" "$bp/start_bare"
    "$bp/timed" "$work/proj" "$bp/start_proj"
    i=$((i + 1))
done
median() {  # case, column
    sort -n -k"$2" "$work/$1" | awk -v k="$2" '{ v[NR] = $k } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
libs=$(ldd "$bp/start_proj" | grep -c '=>')
awk -v n="$starts" -v bt="$(median bare 1)" -v bm="$(median bare 2)" -v pt="$(median proj 1)" -v pm="$(median proj 2)" \
    -v libs="$libs" 'BEGIN {
    printf "start-up, %d starts each, interleaved, medians\n", n
    printf "%-44s %7.2f ms %8d KiB\n", "empty C++ program", bt * 1000, bm
    printf "%-44s %7.2f ms %8d KiB  (%d shared libraries)\n", "the same, linked with PROJ", pt * 1000, pm, libs
    printf "%-44s %7.2f ms %8.1f MiB\n", "what PROJ adds to each start", (pt - bt) * 1000, (pm - bm) / 1024
}'
