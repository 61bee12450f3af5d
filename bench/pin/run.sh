#!/bin/sh
# gridpin-map pin's peak memory and time on a receiver's GPX and on a
# GeoJSON FeatureCollection, at two lengths, beside the same points as CSV.
# Both are read as they come: memory must not grow with the points.
#   bench/pin/run.sh BENCH_BUILD GRIDPIN_MAP WORKDIR [POINTS [ROUNDS]]
# BENCH_BUILD holds timed (bench/CMakeLists.txt). Exits non-zero when a run
# fails or memory grows with the points.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bp=$1 gm=$2 work=$3
points=${4:-1000000}
rounds=${5:-3}
timed=$bp/timed
awk=$(command -v mawk || command -v awk)
mkdir -p "$work/times"
rm -f "$work"/times/*
cp "$here/../../examples/demo-map" "$work/demo-map"

made() {  # points, format: points spread over the example map
    "$awk" -v n="$1" -v f="$2" 'BEGIN {
        if (f == "gpx") print "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
        if (f == "geojson") print "{\"type\":\"FeatureCollection\",\"features\":["
        for (i = 0; i < n; i++) {
            lon = -73 - (i % 7500) / 60000; lat = 43 + (i % 7000) / 56000
            if (f == "gpx") printf "<wpt lat=\"%.6f\" lon=\"%.6f\"><name>p%d</name></wpt>\n", lat, lon, i
            else if (f == "geojson") printf "%s{\"type\":\"Feature\",\"properties\":{\"name\":\"p%d\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":[%.6f,%.6f]}}\n", (i ? "," : ""), i, lon, lat
            else printf "p%d,%.6f,%.6f\n", i, lon, lat
        }
        if (f == "gpx") print "</gpx>"
        if (f == "geojson") print "]}"
    }'
}
small=$((points / 10 > 1000 ? points / 10 : 1000))
for f in csv gpx geojson; do
    made "$points" $f > "$work/big.$f"
    made "$small" $f > "$work/small.$f"
done

r=1
while [ $r -le "$rounds" ]; do
    for f in csv gpx geojson; do
        "$timed" "$work/times/$f" "$gm" pin "$work/demo-map" "$work/big.$f" --datum WGS84 > "$work/out.$f" 2> /dev/null
        "$timed" "$work/times/small-$f" "$gm" pin "$work/demo-map" "$work/small.$f" --datum WGS84 > /dev/null 2>&1
    done
    r=$((r + 1))
done
# Every format gives the same figures for the same points.
cmp -s "$work/out.csv" "$work/out.gpx" || { echo "pin: GPX gives other figures than CSV" >&2; exit 1; }
cmp -s "$work/out.csv" "$work/out.geojson" || { echo "pin: GeoJSON gives other figures than CSV" >&2; exit 1; }

. "$(dirname "$0")/../timing.sh"
echo "pin, peak memory and time by input format, moved by --datum WGS84, median of $rounds rounds, $(nproc) CPUs"
status=0
for f in csv gpx geojson; do
    s=$(median small-$f 2) b=$(median $f 2)
    "$awk" -v l="$f" -v s="$s" -v b="$b" -v m="$small" -v n="$points" -v sec="$(median $f 1)" 'BEGIN {
        printf "%-8s %6d KiB at %d points, %6d KiB at %d, %7.3f s, %5.2f M points/s  %s\n", l, s, m, b, n, sec, n / sec / 1e6, (b < s * 1.25 + 1024) ? "flat" : "NOT FLAT"
    }'
    [ "$b" -lt $((s * 5 / 4 + 1024)) ] || status=1
done
exit $status
