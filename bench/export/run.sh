#!/bin/sh
# gridpin-map export's peak memory and time by the number of distinct maps
# the records name: every record of one map (the common case), and every
# record naming a map of its own, at two lengths. The maps it reads are
# kept for the records that follow; memory must not grow with their number.
#   bench/export/run.sh BENCH_BUILD GRIDPIN_MAP WORKDIR [RECORDS [ROUNDS]]
# BENCH_BUILD holds timed (bench/CMakeLists.txt). Exits non-zero when a run
# fails or memory grows with the maps.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bp=$1 gm=$2 work=$3
records=${4:-1000000}
rounds=${5:-3}
timed=$bp/timed
awk=$(command -v mawk || command -v awk)
mkdir -p "$work/times"
rm -f "$work"/times/*
cp "$here/../../examples/demo-map" "$work/demo-map"

coordinates() {  # records, "one" or "many": a coordinate file beside demo-map
    "$awk" -v n="$1" -v maps="$2" 'BEGIN {
        for (i = 0; i < n; i++) {
            m = (maps == "one") ? "demo-map" : sprintf("map-%09d", i)
            printf "\r\nLocation: point %d\r\nMap-file: %s\r\nEntered: 2-14-1992\r\n", i, m
            printf "73 degrees %d minutes %d seconds West.\r\n43 degrees %d minutes %d seconds North.\r\n", i % 7, i % 60, i % 7, i % 60
        }
    }'
}
small=$((records / 10 > 1000 ? records / 10 : 1000))
for maps in one many; do
    coordinates "$records" $maps > "$work/$maps.coords"
    coordinates "$small" $maps > "$work/small-$maps.coords"
done

. "$(dirname "$0")/../timing.sh"
r=1
while [ $r -le "$rounds" ]; do
    for maps in one many; do
        t $maps "$gm" export "$work/$maps.coords" > /dev/null 2>&1
        t small-$maps "$gm" export "$work/small-$maps.coords" > /dev/null 2>&1
    done
    r=$((r + 1))
done
# Every record of "many" names a missing map: a warning each, and no less output.
lines=$("$gm" export "$work/many.coords" 2> /dev/null | wc -l)
[ "$lines" -eq $((records + 1)) ] || { echo "export: $lines lines for $records records" >&2; exit 1; }

echo "export, peak memory and time by the maps the records name, median of $rounds rounds, $(nproc) CPUs"
status=0
for maps in one many; do
    s=$(median small-$maps 2) b=$(median $maps 2)
    label="one map for every record"
    [ $maps = many ] && label="a map of its own for every record"
    "$awk" -v l="$label" -v s="$s" -v b="$b" -v m="$small" -v n="$records" -v sec="$(median $maps 1)" 'BEGIN {
        printf "%-36s %6d KiB at %d records, %6d KiB at %d, %7.3f s  %s\n", l, s, m, b, n, sec, (b < s * 1.25 + 1024) ? "flat" : "NOT FLAT"
    }'
    [ "$b" -lt $((s * 5 / 4 + 1024)) ] || status=1
done
exit $status
