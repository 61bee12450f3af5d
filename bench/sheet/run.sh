#!/bin/sh
# The prepared sheet's position() and readings() beside cs2cs doing only the
# inverse projection of the same points: a 1:250,000 UTM sheet and a 7.5'
# polyconic one, with the linear sheet's figures beside them. Whole runs on
# text, rounds interleaved, medians, each less the same program's run on no
# input (its start, PROJ's and the sheet's preparation); the same
# in-process, beside PROJ's own inverse; peak memory at two input lengths.
#   bench/sheet/run.sh BENCH_BUILD WORKDIR [POINTS [ROUNDS]]
# BENCH_BUILD holds sheet_bench and timed (bench/CMakeLists.txt). Exits
# non-zero when a program fails or position() does not give back the points.
set -eu
bp=$1 work=$2
points=${3:-1000000}
rounds=${4:-3}
sb=$bp/sheet_bench timed=$bp/timed
awk=$(command -v mawk || command -v awk)
command -v cs2cs > /dev/null || { echo "sheet: cs2cs is missing (Debian package proj-bin)" >&2; exit 1; }
[ -x "$sb" ] || { echo "sheet: sheet_bench was not built (PROJ or toml++ missing)" >&2; exit 1; }
mkdir -p "$work/times"
rm -f "$work"/times/*
small=$((points / 10 > 1000 ? points / 10 : 1000))

t() {  # case, command...: appends "seconds KiB" to the case's times
    c=$1; shift
    "$timed" "$work/times/$c" "$@"
}
median() {  # case, column
    sort -n -k"$2" "$work/times/$1" | "$awk" -v k="$2" '{ v[NR] = $k } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "sheet: $points points, $rounds rounds interleaved, medians"
for s in utm250 poly24 linear; do
    "$sb" $s points "$points" > "$work/$s.ll"
    "$sb" $s readings < "$work/$s.ll" > "$work/$s.mm"
    # Checks before any timing: position() gives back every point to a
    # millionth of a degree (about 0.1 m, a thousandth of a millimetre at 1:250,000 and below).
    "$sb" $s position < "$work/$s.mm" | paste -d' ' - "$work/$s.ll" | "$awk" -v n="$points" -v s=$s '
        { d = $1 - $3; if (d < 0) d = -d; if (d > m) m = d; d = $2 - $4; if (d < 0) d = -d; if (d > m) m = d }
        END { if (NR != n || m > 1e-6) { print "sheet: " s ": position() misses its points by " m " degrees" > "/dev/stderr"; exit 1 } }'
    head -n "$small" "$work/$s.ll" > "$work/$s.small.ll"
    head -n "$small" "$work/$s.mm" > "$work/$s.small.mm"
    if [ $s != linear ]; then
        "$sb" $s plane < "$work/$s.ll" > "$work/$s.xy"
        "$sb" $s def > "$work/$s.def"
    fi
done
r=1
while [ $r -le "$rounds" ]; do
    for s in utm250 poly24 linear; do
        t ${s}_readings "$sb" $s readings < "$work/$s.ll" > /dev/null
        t ${s}_position "$sb" $s position < "$work/$s.mm" > /dev/null
        t ${s}_readings_start "$sb" $s readings < /dev/null > /dev/null
        t ${s}_position_start "$sb" $s position < /dev/null > /dev/null
        if [ $s != linear ]; then
            # shellcheck disable=SC2046 # the PROJ strings are words
            t ${s}_cs2cs cs2cs -f %.9f $(sed -n 1p "$work/$s.def") +to $(sed -n 2p "$work/$s.def") < "$work/$s.xy" > /dev/null
            # shellcheck disable=SC2046
            t ${s}_cs2cs_start cs2cs -f %.9f $(sed -n 1p "$work/$s.def") +to $(sed -n 2p "$work/$s.def") < /dev/null > /dev/null
        fi
    done
    r=$((r + 1))
done
for s in utm250 poly24 linear; do
    t ${s}_small_readings "$sb" $s readings < "$work/$s.small.ll" > /dev/null
    t ${s}_small_position "$sb" $s position < "$work/$s.small.mm" > /dev/null
done

row() {  # label, case
    "$awk" -v l="$1" -v s="$(median "$2" 1)" -v z="$(median "$2_start" 1)" -v n="$points" \
        'BEGIN { printf "  %-40s %8.3f s, %6.1f ms of it the start; %7.1f ns a point\n", l, s, z * 1000, (s - z) / n * 1e9 }'
}
faster() {  # label, case, slower case
    "$awk" -v l="$1" -v a="$(median "$2" 1)" -v az="$(median "$2_start" 1)" -v b="$(median "$3" 1)" \
        -v bz="$(median "$3_start" 1)" -v n="$points" 'BEGIN {
        # Below a few hundred thousand points the start and the caches set the figure.
        r = (b - bz) / (a - az)
        printf "  %-40s %6.1f times a point  target 5.0  %s\n", l, r, n < 200000 ? "(too few points to judge)" : (r >= 5) ? "met" : "NOT MET"
    }'
}
memory() {  # label, small case, full case
    "$awk" -v l="$1" -v s="$(median "$2" 2)" -v b="$(median "$3" 2)" -v m="$small" -v n="$points" 'BEGIN {
        printf "  %-40s %d KiB at %d points, %d KiB at %d  %s\n", l, s, m, b, n, (b < s * 1.25 + 1024) ? "flat" : "NOT FLAT"
    }'
}
for s in utm250 poly24 linear; do
    case $s in
        utm250) echo "1 x 2 degrees 1:250,000 UTM sheet" ;;
        poly24) echo "7.5' 1:24,000 polyconic sheet" ;;
        linear) echo "the same 7.5' sheet, linear" ;;
    esac
    row "position(), text in and out" ${s}_position
    row "readings(), text in and out" ${s}_readings
    if [ $s != linear ]; then
        row "cs2cs, the inverse projection" ${s}_cs2cs
        faster "position() against cs2cs" ${s}_position ${s}_cs2cs
        faster "readings() against cs2cs" ${s}_readings ${s}_cs2cs
    fi
    memory "position(), peak memory" ${s}_small_position ${s}_position
    memory "readings(), peak memory" ${s}_small_readings ${s}_readings
    printf "  in-process: "
    "$sb" $s inprocess "$points"
done
