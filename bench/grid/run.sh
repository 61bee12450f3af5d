#!/bin/sh
# locate --grid mgrs beside GeoConvert writing the same references from the
# same points: the example quadrangle's readings, located by the program,
# and their WGS 84 positions given to GeoConvert. Whole runs on text, rounds
# interleaved, medians, each less the same program's run on no input; peak
# memory at two input lengths. The references are checked to agree first.
#   bench/grid/run.sh BENCH_BUILD GRIDPIN_MAP SHEET WORKDIR [POINTS [ROUNDS]]
# BENCH_BUILD holds timed (bench/CMakeLists.txt). Exits non-zero when a
# program fails or the two disagree on more than one point in ten thousand
# (a position a tenth of a millimetre from a metre line may fall either
# side of it once written to nine decimals).
set -eu
bp=$1 gm=$2 sheet=$3 work=$4
points=${5:-1000000}
rounds=${6:-3}
timed=$bp/timed
awk=$(command -v mawk || command -v awk)
command -v GeoConvert > /dev/null || { echo "grid: GeoConvert is missing (Debian package geographiclib-tools)" >&2; exit 1; }
mkdir -p "$work/times"
rm -f "$work"/times/*
small=$((points / 10 > 1000 ? points / 10 : 1000))

. "$(dirname "$0")/../timing.sh"

# Readings spread over the quadrangle (416 by 578 mm), to the tenth.
"$awk" -v n="$points" 'BEGIN { s = 12345; for (i = 0; i < n; i++) {
    s = (s * 1103515245 + 12345) % 2147483648; a = s % 5787
    s = (s * 1103515245 + 12345) % 2147483648; b = s % 4164
    printf "p%d,%d.%d,%d.%d\n", i, a / 10, a % 10, b / 10, b % 10 } }' > "$work/readings.csv"
head -n "$small" "$work/readings.csv" > "$work/small.csv"
"$gm" locate "$sheet" --exact "$work/readings.csv" 2>/dev/null | "$awk" -F, 'NR > 1 { print $5, $4 }' > "$work/latlon.txt"
head -n "$small" "$work/latlon.txt" > "$work/small.txt"

"$gm" locate "$sheet" --grid mgrs "$work/readings.csv" 2>/dev/null | "$awk" -F, 'NR > 1 { print $NF }' > "$work/ours.txt"
GeoConvert -m -p 0 < "$work/latlon.txt" > "$work/theirs.txt"
differ=$(paste -d' ' "$work/ours.txt" "$work/theirs.txt" | "$awk" '$1 != $2 { n++ } END { print n + 0 }')
[ "$(wc -l < "$work/ours.txt")" -eq "$points" ] || { echo "grid: locate --grid mgrs wrote no reference for some points" >&2; exit 1; }
if [ $((differ * 10000)) -gt "$points" ]; then
    echo "grid: locate --grid mgrs and GeoConvert disagree on $differ of $points points" >&2
    exit 1
fi

echo "grid: $points points on $(basename "$sheet"), $rounds rounds interleaved, medians; $differ references differ from GeoConvert's"
r=1
while [ $r -le "$rounds" ]; do
    t locate "$gm" locate "$sheet" --grid mgrs "$work/readings.csv" > /dev/null 2>&1
    t locate_start "$gm" locate "$sheet" --grid mgrs /dev/null > /dev/null 2>&1
    t plain "$gm" locate "$sheet" "$work/readings.csv" > /dev/null 2>&1
    t plain_start "$gm" locate "$sheet" /dev/null > /dev/null 2>&1
    t geoconvert GeoConvert -m -p 0 < "$work/latlon.txt" > /dev/null
    t geoconvert_start GeoConvert -m -p 0 < /dev/null > /dev/null
    r=$((r + 1))
done
t small_locate "$gm" locate "$sheet" --grid mgrs "$work/small.csv" > /dev/null 2>&1

row() {  # label, case
    "$awk" -v l="$1" -v s="$(median "$2" 1)" -v z="$(median "$2_start" 1)" -v n="$points" \
        'BEGIN { printf "  %-40s %8.3f s, %6.1f ms of it the start; %7.1f ns a point\n", l, s, z * 1000, (s - z) / n * 1e9 }'
}
row "locate --grid mgrs, CSV in and out" locate
row "locate without --grid" plain
row "GeoConvert -m, the WGS 84 positions" geoconvert
"$awk" -v a="$(median locate 1)" -v az="$(median locate_start 1)" -v b="$(median geoconvert 1)" \
    -v bz="$(median geoconvert_start 1)" -v n="$points" 'BEGIN {
    r = (b - bz) / (a - az)
    printf "  %-40s %6.1f times a point  target 3.0  %s\n", "locate --grid mgrs against GeoConvert", r,
        n < 200000 ? "(too few points to judge)" : (r >= 3) ? "met" : "NOT MET"
}'
"$awk" -v s="$(median small_locate 2)" -v b="$(median locate 2)" -v m="$small" -v n="$points" 'BEGIN {
    printf "  %-40s %d KiB at %d points, %d KiB at %d  %s\n", "locate --grid mgrs, peak memory", s, m, b, n,
        (b < s * 1.25 + 1024) ? "flat" : "NOT FLAT"
}'
