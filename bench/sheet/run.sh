#!/bin/sh
# The prepared sheet's position() and readings() beside cs2cs doing only the
# inverse projection of the same points: a 1:250,000 UTM sheet and a 7.5'
# polyconic one, with the linear sheet's figures beside them. Whole runs on
# text, rounds interleaved, medians, each less the same program's run on no
# input (its start, PROJ's and the sheet's preparation); the same
# in-process, beside PROJ's own inverse; peak memory at two input lengths.
# With GRIDPIN_MAP set, gridpin-map's locate and pin on the same sheets,
# through the program itself, on the same points.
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

. "$(dirname "$0")/../timing.sh"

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
    if [ -n "${GRIDPIN_MAP:-}" ]; then
        "$sb" $s sheet > "$work/$s.sheet"
        "$awk" '{ printf "p,%.3f,%.3f\n", $1, $2 }' "$work/$s.mm" > "$work/$s.measured.csv"
        "$awk" '{ printf "p,%.9f,%.9f\n", $1, $2 }' "$work/$s.ll" > "$work/$s.gps.csv"
        head -n "$small" "$work/$s.measured.csv" > "$work/$s.small.measured.csv"
        head -n "$small" "$work/$s.gps.csv" > "$work/$s.small.gps.csv"
        # The program places the points as the library does: to 0.02 mm.
        "$GRIDPIN_MAP" pin "$work/$s.sheet" --datum map "$work/$s.gps.csv" | "$awk" -F, -v s=$s '
            NR > 1 { getline m < "'"$work/$s.measured.csv"'"; split(m, f, ","); d = $2 - f[2]; if (d < 0) d = -d
                     if (d > w) w = d; d = $3 - f[3]; if (d < 0) d = -d; if (d > w) w = d }
            END { if (w > 0.02) { print "sheet: " s ": pin misses readings() by " w " mm" > "/dev/stderr"; exit 1 } }'
    fi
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
        if [ -n "${GRIDPIN_MAP:-}" ]; then
            t ${s}_locate "$GRIDPIN_MAP" locate "$work/$s.sheet" --datum map "$work/$s.measured.csv" > /dev/null
            t ${s}_locate_start "$GRIDPIN_MAP" locate "$work/$s.sheet" --datum map /dev/null > /dev/null
            t ${s}_pin "$GRIDPIN_MAP" pin "$work/$s.sheet" --datum map "$work/$s.gps.csv" > /dev/null
            t ${s}_pin_start "$GRIDPIN_MAP" pin "$work/$s.sheet" --datum map /dev/null > /dev/null
        fi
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
    if [ -n "${GRIDPIN_MAP:-}" ]; then
        t ${s}_small_locate "$GRIDPIN_MAP" locate "$work/$s.sheet" --datum map "$work/$s.small.measured.csv" > /dev/null
        t ${s}_small_pin "$GRIDPIN_MAP" pin "$work/$s.sheet" --datum map "$work/$s.small.gps.csv" > /dev/null
    fi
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
    if [ -n "${GRIDPIN_MAP:-}" ]; then
        row "gridpin-map locate, CSV in and out" ${s}_locate
        row "gridpin-map pin, CSV in and out" ${s}_pin
        if [ $s != linear ]; then
            faster "locate against cs2cs" ${s}_locate ${s}_cs2cs
            faster "pin against cs2cs" ${s}_pin ${s}_cs2cs
        fi
        memory "locate, peak memory" ${s}_small_locate ${s}_locate
        memory "pin, peak memory" ${s}_small_pin ${s}_pin
    fi
    printf "  in-process: "
    "$sb" $s inprocess "$points"
done
