#include "cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Cp437Glyph, ShowsThePcConsoleCharacter) {
    struct Case {
        unsigned char byte;
        char32_t glyph;
    };
    const Case cases[] = {
        {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xBB, U'\u2557'}, {0xBA, U'\u2551'},
        {0xC8, U'\u255A'}, {0xBC, U'\u255D'}, {0x10, U'\u25BA'}, {0x11, U'\u25C4'},
        {0x1A, U'\u2192'}, {0x1B, U'\u2190'}, {0x01, U'\u263A'}, {0x7F, U'\u2302'},
        {'A', U'A'},       {' ', U' '},       {'~', U'~'},       {0x80, U'\u00C7'},
        {0x82, U'\u00E9'}, {0x9C, U'\u00A3'}, {0xB0, U'\u2591'}, {0xDB, U'\u2588'},
        {0xE1, U'\u00DF'}, {0xF8, U'\u00B0'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(c.byte));
        EXPECT_EQ(cp437::glyph(c.byte), c.glyph);
    }
}

TEST(Cp437FromUnicode, InvertsGlyphForEveryPrintableByte) {
    for (int b = 0x20; b <= 0xFF; ++b) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
        EXPECT_EQ(cp437::from_unicode(cp437::glyph(static_cast<unsigned char>(b))), b);
    }
}

TEST(Cp437FromUnicode, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    for (char32_t cp : {U'\u20AC', U'\u00E3', U'\uFFFD', U'\U0001F600', U'\u0100'}) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(cp));
        EXPECT_EQ(cp437::from_unicode(cp), '?');
    }
}

// An independent reading of one UTF-8 character, strict about its form.
bool read_utf8(const unsigned char* s, std::size_t len, char32_t& cp) {
    if (len == 1) {
        cp = s[0];
        return s[0] < 0x80;
    }
    unsigned lead_bits = len == 2 ? 0xC0 : len == 3 ? 0xE0 : 0xF0;
    unsigned lead_mask = len == 2 ? 0xE0 : len == 3 ? 0xF0 : 0xF8;
    if ((s[0] & lead_mask) != lead_bits) return false;
    cp = s[0] & ~lead_mask & 0xFF;
    for (std::size_t i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    char32_t shortest = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    return cp >= shortest && !(cp >= 0xD800 && cp <= 0xDFFF);
}

TEST(Cp437GlyphUtf8, IsTheGlyphInWellFormedUtf8ForEveryByte) {
    for (int b = 0; b <= 0xFF; ++b) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
        unsigned char out[8];
        std::fill(std::begin(out), std::end(out), 0xAA);
        std::size_t len = cp437::glyph_utf8(static_cast<unsigned char>(b), reinterpret_cast<char*>(out));
        ASSERT_GE(len, 1u);
        ASSERT_LE(len, 3u);
        for (std::size_t i = len; i < sizeof out; ++i) EXPECT_EQ(out[i], 0xAA) << "wrote past its length";
        char32_t cp = 0;
        EXPECT_TRUE(read_utf8(out, len, cp));
        EXPECT_EQ(cp, cp437::glyph(static_cast<unsigned char>(b)));
    }
}

TEST(Cp437DecodeUtf8, ReadsOneCharacterOrRejectsOneByte) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t used;
        char32_t cp;
    };
    const Case cases[] = {
        {"ascii", "Az", 1, U'A'},
        {"two bytes", "\xc3\xa9", 2, U'\u00E9'},
        {"three bytes", "\xe2\x95\x90", 3, U'\u2550'},
        {"four bytes", "\xf0\x9f\x98\x80", 4, U'\U0001F600'},
        {"stray continuation", "\x80", 1, U'\uFFFD'},
        {"overlong two bytes", "\xc0\x80", 1, U'\uFFFD'},
        {"overlong three bytes", "\xe0\x80\x80", 1, U'\uFFFD'},
        {"surrogate", "\xed\xa0\x80", 1, U'\uFFFD'},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", 1, U'\uFFFD'},
        {"invalid lead", "\xff", 1, U'\uFFFD'},
        {"missing continuation", "\xc3" "A", 1, U'\uFFFD'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char32_t cp = 0;
        EXPECT_EQ(cp437::decode_utf8(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                     c.bytes.size(), &cp),
                  c.used);
        EXPECT_EQ(cp, c.cp);
    }
    for (std::string partial : {"\xc3", "\xe2\x95", "\xf0\x9f\x98"}) {
        char32_t cp = 0;
        EXPECT_EQ(cp437::decode_utf8(reinterpret_cast<const unsigned char*>(partial.data()),
                                     partial.size(), &cp),
                  0u)
            << partial.size() << " bytes of a longer character";
    }
}

}  // namespace
