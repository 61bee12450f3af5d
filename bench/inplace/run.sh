#!/bin/sh
# Peak memory of gridpin-map -o onto a file that is written over in place
# (one with a second link), beside a plain replacement: the new contents and
# the old bytes kept to put back wait in spools on disk, so memory stays flat
# however large the output or the old file.
#   bench/inplace/run.sh BENCH_BUILD GRIDPIN_MAP WORKDIR [POINTS]
# BENCH_BUILD holds timed (bench/CMakeLists.txt). Exits non-zero when a
# program fails, an output is not the plain one, or memory is not flat.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bp=$1 gm=$2 work=$3
points=${4:-2000000}
map=$here/../../examples/demo-map
timed=$bp/timed
mkdir -p "$work/times"
rm -f "$work"/times/* "$work"/*.csv

small=$((points / 100 > 10000 ? points / 100 : 10000))
"$here/../points" "$points" > "$work/points.csv"
head -n $((small + 1)) "$work/points.csv" > "$work/small.csv"
"$gm" locate "$map" "$work/points.csv" > "$work/expected.csv"

. "$(dirname "$0")/../timing.sh"
linked() {  # name, old contents: the file with a second link beside it
    rm -f "$work/$1" "$work/$1.link"
    cp "$2" "$work/$1"
    ln "$work/$1" "$work/$1.link"
}
: > "$work/empty.csv"

rm -f "$work/replaced.csv"
t replaced "$gm" locate "$map" "$work/points.csv" -o "$work/replaced.csv"
linked small.out "$work/empty.csv"
t small "$gm" locate "$map" "$work/small.csv" -o "$work/small.out"
linked large_new.out "$work/empty.csv"
t large_new "$gm" locate "$map" "$work/points.csv" -o "$work/large_new.out"
# The old bytes the new ones cover are kept to put back: all of them here.
sed 's/West/WEST/' "$work/expected.csv" > "$work/old.csv"
linked large_old.out "$work/old.csv"
t large_old "$gm" locate "$map" "$work/points.csv" -o "$work/large_old.out"

status=0
for f in replaced.csv large_new.out large_new.out.link large_old.out.link; do
    cmp -s "$work/expected.csv" "$work/$f" || { echo "inplace: $f is not the plain output" >&2; status=1; }
done

kib() { cut -d' ' -f2 "$work/times/$1"; }
secs() { cut -d' ' -f1 "$work/times/$1"; }
out=$(wc -c < "$work/expected.csv")
echo "gridpin-map locate -o, peak memory (wait4), $points points ($((out / 1048576)) MiB of output)"
printf '%-52s %8d KiB %8.2f s\n' "replaced by a new file, $points points" "$(kib replaced)" "$(secs replaced)"
printf '%-52s %8d KiB %8.2f s\n' "in place (two links), $small points" "$(kib small)" "$(secs small)"
printf '%-52s %8d KiB %8.2f s\n' "in place, $points points onto an empty file" "$(kib large_new)" "$(secs large_new)"
printf '%-52s %8d KiB %8.2f s\n' "in place, $points points onto a file as large" "$(kib large_old)" "$(secs large_old)"
for c in large_new large_old; do
    if [ "$(kib $c)" -gt $(($(kib small) * 5 / 4 + 1024)) ]; then
        echo "inplace: $c takes $(kib $c) KiB, NOT FLAT beside $(kib small) KiB" >&2
        status=1
    fi
done
[ $status -eq 0 ] && echo "flat: in place, memory does not grow with the output or the old file"
rm -f "$work"/*.csv "$work"/*.out "$work"/*.link
exit $status
