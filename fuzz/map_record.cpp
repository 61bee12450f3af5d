// Any bytes as the map record, then points located on it. A floating-point
// fault is how a damaged map ends the programs, so it ends an input cleanly;
// the fault must come exactly when the exact arithmetic leaves 64 bits.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "arith.h"
#include "mapdata.h"
#include "maprecord.h"

namespace {

struct fault {
    const char* kind;
};
[[noreturn]] void throw_fault(const char* kind) { throw fault{kind}; }

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "map_record: %s\n", what);
    std::abort();
}

// A map as a user makes it: the demo map's boundaries.
mapdata sample_map() {
    mapdata m{};
    std::strcpy(m.DESC, "Sample quadrangle");
    m.CMW = 17.5f, m.CMH = 22.25f;
    m.ELONT = 262800.0f, m.WLONT = 265500.0f, m.NLATT = 151200.0f, m.SLATT = 148500.0f;
    m.LONT = 2700.0f, m.LATT = 2700.0f;
    m.RATLO = m.LONT / m.CMW, m.RATLT = m.LATT / m.CMH;
    m.ELOND = 73, m.WLOND = 73, m.WLONM = 45, m.NLATD = 42, m.SLATD = 41, m.SLATM = 15;
    return m;
}

// trunc(a * f) exactly, or false where it is not a finite number below 2^63
// in magnitude.
bool exact_trunc(std::int64_t a, float f, std::int64_t& out) {
    if (!std::isfinite(f)) return false;  // 0 times infinity is no number either
    int e;
    float frac = std::frexp(f, &e);
    auto m = static_cast<std::int64_t>(std::ldexp(frac, 24));  // f = m * 2^(e - 24)
    e -= 24;
    __int128 p = static_cast<__int128>(a) * m;
    bool negative = p < 0;
    unsigned __int128 mag = negative ? -static_cast<unsigned __int128>(p) : static_cast<unsigned __int128>(p);
    if (e >= 0) {
        if (mag != 0 && e >= 64) return false;
        mag <<= e;
    } else {
        mag = -e >= 127 ? 0 : mag >> -e;
    }
    const unsigned __int128 limit = static_cast<unsigned __int128>(1) << 63;
    if (negative ? mag > limit : mag >= limit) return false;
    if (mag == 0)
        out = 0;
    else
        out = negative ? -static_cast<std::int64_t>(mag - 1) - 1 : static_cast<std::int64_t>(mag);
    return true;
}

std::uint32_t low32(std::int64_t v) { return static_cast<std::uint32_t>(v); }

void locate_and_check(const mapdata& m, std::int32_t homw, std::int32_t homh) {
    std::int64_t tw, th, te, ts;
    bool fits = exact_trunc(homw, m.RATLO, tw) && exact_trunc(homh, m.RATLT, th) &&
                exact_trunc(1, m.ELONT, te) && exact_trunc(1, m.SLATT, ts);
    location p{};
    p.HOMW = homw;
    p.HOMH = homh;
    try {
        locate(p, m.RATLO, m.RATLT, m.ELONT, m.SLATT);
    } catch (const fault& f) {
        if (fits) fail("a fault where the arithmetic fits");
        if (std::strcmp(f.kind, "Domain") != 0) fail("a fault other than Domain in locate");
        return;
    }
    if (!fits) fail("no fault where the arithmetic leaves 64 bits");
    auto w = static_cast<std::int32_t>(low32(tw) + low32(te));
    auto h = static_cast<std::int32_t>(low32(th) + low32(ts));
    if (p.HOMW != w || p.HOMH != h) fail("located totals differ from the exact arithmetic");
    auto split = [](std::int32_t total, std::int16_t rest, std::int16_t d, std::int16_t mi, std::int16_t s) {
        if (rest != total % 3600 || d != static_cast<std::int16_t>(total / 3600)) return false;
        return mi == rest / 60 && s == rest % 60;
    };
    if (!split(p.HOMW, p.L1, p.LDX, p.LMX, p.LSX) || !split(p.HOMH, p.N1, p.NDX, p.NMX, p.NSX))
        fail("degrees, minutes and seconds do not make up the total");
}

void load_and_locate(const std::uint8_t* data, std::size_t size, mapdata m) {
    unsigned char before[map_record_size], after[map_record_size];
    encode_map(m, before);
    decode_map(data, size, m);
    encode_map(m, after);
    std::size_t n = size < map_record_size ? size : map_record_size;
    if (std::memcmp(after, data, n) != 0) fail("the record does not hold the bytes loaded");
    if (std::memcmp(after + n, before + n, map_record_size - n) != 0)
        fail("bytes beyond those loaded changed");

    std::vector<std::int32_t> distances = {0, 1, -1, 7, 1000, INT32_MAX, INT32_MIN};
    // Bytes after the record are further distances.
    for (std::size_t i = map_record_size; i + 4 <= size; i += 4) {
        std::uint32_t v;
        std::memcpy(&v, data + i, 4);
        distances.push_back(static_cast<std::int32_t>(v));
    }
    for (std::size_t i = 0; i < distances.size(); ++i)
        locate_and_check(m, distances[i], distances[distances.size() - 1 - i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fpfault = throw_fault;
    load_and_locate(data, size, mapdata{});
    load_and_locate(data, size, sample_map());
    return 0;
}
