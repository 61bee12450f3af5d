/*
 * Converts text between code page 437 and UTF-8, and checks or escapes outside text before it is
 * shown or stored. The two functions that read UTF-8 walk it alike: decode one character, stop on
 * a zero length or U+FFFD, then advance by the decoded length.
 */
#include "text.h"

#include <cstdio>
#include <stdexcept>

#include "cp437.h"

namespace gpmap {

void cp437_to_utf8(std::string_view bytes, std::string& out) {
    char u[3];
    // glyph_utf8 fills u and returns its byte count before append runs, so append copies just the
    // bytes of this glyph.
    for (char c : bytes) out.append(u, cp437::glyph_utf8(static_cast<unsigned char>(c), u));
}

std::string utf8_to_cp437(std::string_view text) {
    std::string out;
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        char32_t cp;
        std::size_t len = cp437::decode_utf8(b + i, n - i, &cp);
        if (len == 0 || cp == 0xFFFD) throw std::invalid_argument("is not valid UTF-8");
        unsigned char byte = cp437::from_unicode(cp);
        // A question mark is also what comes back for a character without a code page 437 byte, so
        // it is accepted only when the input really held one.
        if (byte == '?' && cp != U'?') {
            char what[64];
            std::snprintf(what, sizeof what, "holds U+%04X, which code page 437 lacks",
                          static_cast<unsigned>(cp));
            throw std::invalid_argument(what);
        }
        if (byte < 0x20) throw std::invalid_argument("holds a control character");
        out.push_back(static_cast<char>(byte));
        i += len;
    }
    return out;
}

bool clean_utf8(std::string_view text) {
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        unsigned char c = b[i];
        if (c >= 0x20 && c < 0x80) {
            ++i;
            continue;
        }
        if (c < 0x20) {
            if (c != '\t' && c != '\n' && c != '\r') return false;
            ++i;
            continue;
        }
        char32_t cp;
        std::size_t len = cp437::decode_utf8(b + i, n - i, &cp);
        if (len == 0 || cp == 0xFFFD) return false;
        i += len;
    }
    return true;
}

std::string for_message(std::string_view text) {
    std::string out;
    std::size_t n = text.size() < 40 ? text.size() : 40;
    for (std::size_t i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // The backslash is escaped too, so a typed \x41 cannot be mistaken for an escaped byte.
        // Forty input bytes yield at most 160 characters, plus the dots.
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    if (text.size() > n) out += "...";
    return out;
}

}  // namespace gpmap
