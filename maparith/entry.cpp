#include "entry.h"

#include <cmath>
#include <cstdlib>

#include "arith.h"

namespace {

bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

float float_entry(const char* text) {
    // The C library reads the decimal form this takes, but also "inf", "nan"
    // and hexadecimal, which no map entry means: those are text without a
    // number, 0.
    const char* p = text;
    while (blank(*p)) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    if (!digit(*p) && !(*p == '.' && digit(p[1]))) return 0.0f;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return *start == '-' ? -0.0f : 0.0f;
    float f = static_cast<float>(std::strtod(start, nullptr));
    if (std::isinf(f)) fpfault("Overflow");  // too large for the double already, or for the float
    return f;
}

std::int32_t distance_entry(const char* text) {
    const char* p = text;
    while (blank(*p)) ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    std::uint32_t v = 0;  // unsigned, so that a value too long wraps to its low 32 bits
    while (digit(*p)) v = v * 10u + static_cast<std::uint32_t>(*p++ - '0');
    if (negative) v = 0u - v;
    return static_cast<std::int32_t>(v);
}
