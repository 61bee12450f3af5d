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

void degrees_minutes_seconds(std::int32_t total, std::int16_t& rest, std::int16_t& D,
                             std::int16_t& M, std::int16_t& S) {
    D = static_cast<std::int16_t>(total / 3600);  // the low 16 bits of the quotient
    rest = static_cast<std::int16_t>(total % 3600);
    M = static_cast<std::int16_t>(rest / 60);
    S = static_cast<std::int16_t>(rest % 60);
}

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

// Below 2^29 a distance times a 24-bit significand fits the 53 bits of a
// double exactly, and below 2^63 its truncation fits 64 bits: then double
// arithmetic gives the same products as long double, far more cheaply. That
// is every real map, for batch measurement of millions of points.
constexpr double short_distance = 536870912.0;  // 2^29
constexpr double int64_range = 9223372036854775808.0;  // 2^63

bool short_way(std::int32_t d, float ratio) {
    return std::fabs(static_cast<double>(d)) < short_distance &&
           std::fabs(static_cast<double>(ratio)) < int64_range / short_distance;  // false for NaN
}

std::int32_t product(std::int32_t d, float ratio) {
    if (short_way(d, ratio)) return low32(static_cast<std::int64_t>(static_cast<double>(d) * ratio));
    return low32(truncate(static_cast<wide>(d) * ratio));
}

std::int32_t boundary(float b) {
    if (std::fabs(static_cast<double>(b)) < int64_range) return low32(static_cast<std::int64_t>(b));
    return low32(truncate(b));
}

}  // namespace

void locate(location& p, float RATLO, float RATLT, float ELONT, float SLATT) {
    // The fraction of the product and that of the boundary are dropped one
    // by one; their sum is never carried into the result.
    std::int32_t w = product(p.HOMW, RATLO);
    std::int32_t h = product(p.HOMH, RATLT);
    w = static_cast<std::int32_t>(static_cast<std::uint32_t>(w) + static_cast<std::uint32_t>(boundary(ELONT)));
    h = static_cast<std::int32_t>(static_cast<std::uint32_t>(h) + static_cast<std::uint32_t>(boundary(SLATT)));
    p.HOMW = w;
    p.HOMH = h;
    degrees_minutes_seconds(p.HOMW, p.L1, p.LDX, p.LMX, p.LSX);
    degrees_minutes_seconds(p.HOMH, p.N1, p.NDX, p.NMX, p.NSX);
}
