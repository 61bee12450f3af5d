#pragma once
// Whole numbers in input text: an optional sign and decimal digits, nothing
// else, and a value within 32 bits. Unlike the programs' distance entry, which
// takes "12.7" as 12, nothing is read in part.
#include <cstdint>
#include <string_view>

namespace gpmap {

inline bool whole_number(std::string_view s, std::int32_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) negative = s[0] == '-', i = 1;
    if (i == s.size()) return false;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        unsigned d = static_cast<unsigned char>(s[i]) - '0';
        if (d > 9) return false;
        v = v * 10 + d;
        if (v > std::int64_t{1} << 31) return false;
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

}  // namespace gpmap
