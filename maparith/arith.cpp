#include "arith.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void default_fault(const char* kind) {
    std::fprintf(stderr, "Floating point error: %s.\n", kind);
    std::exit(1);
}

// The arithmetic is carried in long double: its 64-bit significand holds
// every sum and product of real map values exactly, and a quotient rounded
// to it and then to 32 bits is the quotient the map record has always held.
using wide = long double;

float store(wide v) {
    float f = static_cast<float>(v);
    if (std::isnan(v)) fpfault("Domain");
    if (std::isinf(f) && !std::isinf(v)) fpfault("Overflow");
    return f;
}

wide quotient(float num, float den) {
    if (den == 0.0f) fpfault(num == 0.0f ? "Domain" : "Divide by 0");
    return static_cast<wide>(num) / den;
}

// Truncation toward zero to a 64-bit integer, of which the caller keeps the
// low 32 bits. Not a finite number, or beyond 64 bits, is a fault.
std::int64_t truncate(wide v) {
    constexpr wide limit = 9223372036854775808.0L;  // 2^63
    wide t = std::trunc(v);
    if (!std::isfinite(t) || t >= limit || t < -limit) fpfault("Domain");
    return static_cast<std::int64_t>(t);
}

std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

}  // namespace

void (*fpfault)(const char* kind) = default_fault;

float dms(float D, float M, float S) {
    wide a = D * 3600.0L;
    wide b = M * 60.0L;
    wide c = a + b;
    wide t = c + S;
    return store(t);
}

void calc(float ELONT, float WLONT, float NLATT, float SLATT, float CMW, float CMH,
          float& LONT, float& LATT, float& RATLO, float& RATLT) {
    LONT = store(static_cast<wide>(WLONT) - ELONT);
    LATT = store(static_cast<wide>(NLATT) - SLATT);
    RATLO = store(quotient(LONT, CMW));
    RATLT = store(quotient(LATT, CMH));
}

namespace {

constexpr double short_distance = 536870912.0;  // 2^29
constexpr double int64_range = 9223372036854775808.0;  // 2^63

bool short_ratio(float ratio) { return std::fabs(static_cast<double>(ratio)) < int64_range / short_distance; }  // false for NaN
bool short_boundary(float b) { return std::fabs(static_cast<double>(b)) < int64_range; }

bool short_way(std::int32_t d, float ratio) {
    return std::fabs(static_cast<double>(d)) < short_distance && short_ratio(ratio);
}

std::int32_t product(std::int32_t d, float ratio) {
    if (short_way(d, ratio)) return low32(static_cast<std::int64_t>(static_cast<double>(d) * ratio));
    return low32(truncate(static_cast<wide>(d) * ratio));
}

std::int32_t boundary(float b) {
    if (short_boundary(b)) return low32(static_cast<std::int64_t>(b));
    return low32(truncate(b));
}

}  // namespace

grid grid_of(float RATLO, float RATLT, float ELONT, float SLATT) {
    grid g{RATLO, RATLT, ELONT, SLATT, false, 0, 0};
    g.short_way = short_ratio(RATLO) && short_ratio(RATLT) && short_boundary(ELONT) && short_boundary(SLATT);
    if (g.short_way) {
        g.east_boundary = static_cast<std::uint32_t>(boundary(ELONT));
        g.south_boundary = static_cast<std::uint32_t>(boundary(SLATT));
    }
    return g;
}

// The general case: each part takes the short way where it can, the exact
// long way where it must, and faults where the long way does.
void locate_totals(location& p, const grid& g) {
    std::int32_t w = product(p.HOMW, g.RATLO);
    std::int32_t h = product(p.HOMH, g.RATLT);
    w = static_cast<std::int32_t>(static_cast<std::uint32_t>(w) + static_cast<std::uint32_t>(boundary(g.ELONT)));
    h = static_cast<std::int32_t>(static_cast<std::uint32_t>(h) + static_cast<std::uint32_t>(boundary(g.SLATT)));
    p.HOMW = w;
    p.HOMH = h;
}

// The units times the ratio is exact in the wide type for units below 2^40,
// every distance below 10^9 to three decimals: one rounding, at the
// division, which leaves a product that is a whole number whole.
void locate_decimal_totals(location& p, std::int64_t east_units, std::int64_t south_units, std::int64_t scale,
                           const grid& g) {
    std::int32_t w = low32(truncate(static_cast<wide>(east_units) * g.RATLO / scale));
    std::int32_t h = low32(truncate(static_cast<wide>(south_units) * g.RATLT / scale));
    p.HOMW = static_cast<std::int32_t>(static_cast<std::uint32_t>(w) + static_cast<std::uint32_t>(boundary(g.ELONT)));
    p.HOMH = static_cast<std::int32_t>(static_cast<std::uint32_t>(h) + static_cast<std::uint32_t>(boundary(g.SLATT)));
}

void locate(location& p, float RATLO, float RATLT, float ELONT, float SLATT) {
    locate_totals_inline(p, grid_of(RATLO, RATLT, ELONT, SLATT));
    split_total(p.HOMW, p.L1, p.LDX, p.LMX, p.LSX);
    split_total(p.HOMH, p.N1, p.NDX, p.NMX, p.NSX);
}
