#include "entry.h"

#include <cmath>
#include <cstdlib>

#include "arith.h"

namespace {

bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Stores a value as a 32-bit float, as every map quantity is stored.
float store(long double v) {
    float f = static_cast<float>(v);
    if (std::isinf(f) && !std::isinf(v)) fpfault("Overflow");
    return f;
}

}  // namespace

float float_entry(const char* text) {
    // Only the decimal forms are numbers here; the C library would also take
    // "inf", "nan" and hexadecimal, which no map entry means.
    const char* p = text;
    while (blank(*p)) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    std::size_t digits = 0;
    while (digit(*p)) ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (digit(*p)) ++p, ++digits;
    }
    if (digits == 0) return 0.0f;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (digit(*e)) {
            while (digit(*e)) ++e;
            p = e;
        }
    }
    // The C library reads the same decimal form, and would read "0x" as
    // hexadecimal, which no map entry means: that is the number 0.
    const char* lead = start + (*start == '+' || *start == '-');
    if (lead[0] == '0' && (lead[1] == 'x' || lead[1] == 'X')) return *start == '-' ? -0.0f : 0.0f;
    double v = std::strtod(start, nullptr);
    if (std::isinf(v)) fpfault("Overflow");
    return store(v);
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
