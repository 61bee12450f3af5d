#!/bin/sh
# Times gridpin-map locate on a reproducible input of 10 million points, and
# beside it PROJ's cct and GDAL's gdaltransform on the same linear transform
# where they are installed.
#   bench/locate/run.sh [BUILD_FOLDER] [POINTS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
points=${2:-10000000}
prog=$build/gridpin-map/gridpin-map
work=${TMPDIR:-/tmp}/gridpin-bench.$$
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# The same points every run: a linear congruential sequence over the example
# map (550 high, 400 wide).
awk -v n="$points" 'BEGIN {
    print "name,south,east"; x = 12345
    for (i = 0; i < n; i++) {
        x = (x * 1103515245 + 12345) % 2147483648; s = x % 551
        x = (x * 1103515245 + 12345) % 2147483648; e = x % 401
        printf "p%d,%d,%d\n", i, s, e
    }
}' > "$work/points.csv"
awk -F, 'NR > 1 { print $3, $2 }' "$work/points.csv" > "$work/points.xy"

rate() {  # label, seconds
    awk -v l="$1" -v t="$2" -v n="$points" 'BEGIN { printf "%-34s %8.2f s %8.2f M points/s\n", l, t, n / t / 1e6 }'
}
seconds() {  # command... ; prints the elapsed seconds
    start=$(date +%s.%N); "$@"; end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

map=$here/../../examples/demo-map
rate "gridpin-map locate, CSV out" "$(seconds sh -c "'$prog' locate '$map' '$work/points.csv' > '$work/out.csv'")"
rate "gridpin-map locate, to /dev/null" "$(seconds sh -c "'$prog' locate '$map' '$work/points.csv' > /dev/null")"

# The example map's transform: arc-seconds = 262800 + 1.125 east, 154800 + 0.8181818 south.
if command -v cct > /dev/null; then
    rate "cct +proj=affine" "$(seconds sh -c "cct -d 6 +proj=affine +xoff=262800 +yoff=154800 +s11=1.125 +s22=0.8181818127632141 < '$work/points.xy' > /dev/null")"
else
    echo "cct: not installed (Debian package proj-bin)"
fi
if command -v gdaltransform > /dev/null; then
    rate "gdaltransform, affine by 3 GCPs" "$(seconds sh -c "gdaltransform -output_xy -order 1 -gcp 0 0 262800 154800 -gcp 400 0 263250 154800 -gcp 0 550 262800 155250 < '$work/points.xy' > /dev/null")"
else
    echo "gdaltransform: not installed (Debian package gdal-bin)"
fi
