// The typed-number conversions against references of their own. Distance
// entry keeps the low 32 bits of any signed run of digits; floating entry is
// the decimal number at the front of the text, read by the C library and
// rounded to a float, and a fault exactly when that float would be infinite.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "arith.h"
#include "entry.h"

namespace {

struct fault {
    const char* kind;
};
[[noreturn]] void throw_fault(const char* kind) { throw fault{kind}; }

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "numbers: %s for \"%s\"\n", what, text.c_str());
    std::abort();
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// The value mod 2^32 as a sum of digit times power of ten, from the last
// digit back, rather than by the running product the entry uses.
std::uint32_t distance_reference(const char* p) {
    while (blank(*p)) ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    const char* first = p;
    while (digit(*p)) ++p;
    std::uint64_t sum = 0, power = 1;
    for (const char* d = p; d != first;) {
        --d;
        sum = (sum + static_cast<std::uint64_t>(*d - '0') * power) & 0xffffffffu;
        power = (power * 10) & 0xffffffffu;
    }
    auto v = static_cast<std::uint32_t>(sum);
    return negative ? 0u - v : v;
}

// The decimal number at the front of the text, blanks skipped: sign, digits
// with an optional point, at least one digit, an optional exponent.
std::string decimal_prefix(const char* p) {
    while (blank(*p)) ++p;
    const char* s = p;
    if (*p == '+' || *p == '-') ++p;
    std::size_t digits = 0;
    while (digit(*p)) ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (digit(*p)) ++p, ++digits;
    }
    if (digits == 0) return "";
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (digit(*e)) {
            while (digit(*e)) ++e;
            p = e;
        }
    }
    return std::string(s, p);
}

void check_float(const std::string& text) {
    // Only the decimal prefix goes to strtod, so "0x10" is read as its "0"
    // and "inf" or "nan", having no digits, as no number at all.
    std::string prefix = decimal_prefix(text.c_str());
    float want = 0.0f;
    bool want_fault = false;
    if (!prefix.empty()) {
        double d = std::strtod(prefix.c_str(), nullptr);
        want = static_cast<float>(d);
        want_fault = std::isinf(want);
    }
    float got;
    try {
        got = float_entry(text.c_str());
    } catch (const fault& f) {
        if (!want_fault) fail("an overflow fault for a number that fits", text);
        if (std::strcmp(f.kind, "Overflow") != 0) fail("a fault other than Overflow", text);
        return;
    }
    if (want_fault) fail("no fault for a number too large for a float", text);
    if (std::memcmp(&got, &want, sizeof got) != 0) fail("a value other than the decimal number's", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fpfault = throw_fault;
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(std::strlen(text.c_str()));  // the entry sees a C string
    auto got = static_cast<std::uint32_t>(distance_entry(text.c_str()));
    if (got != distance_reference(text.c_str())) fail("a distance other than the low 32 bits of the number", text);
    check_float(text);
    return 0;
}
