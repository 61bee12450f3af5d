#include "keydecode.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

#define ESC "\x1b"

struct Case {
    const char* name;
    std::string bytes;
    bool more_may_come;
    bool complete;
    std::size_t used;
    std::vector<int> codes;
};

const std::vector<int> incomplete{};

Case key(const char* name, std::string bytes, std::vector<int> codes) {
    std::size_t n = bytes.size();
    return {name, std::move(bytes), true, true, n, std::move(codes)};
}

std::vector<int> ext(int scancode) { return {0, scancode}; }

keys::decoded decode(const std::string& s, bool more_may_come) {
    return keys::decode(reinterpret_cast<const unsigned char*>(s.data()), s.size(), more_may_come);
}

std::vector<int> codes_of(const keys::decoded& d) {
    return std::vector<int>(d.codes, d.codes + d.count);
}

std::string hex(const std::string& s) {
    std::string out;
    static const char digits[] = "0123456789abcdef";
    for (unsigned char c : s) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Every row is one key or one sequence at the start of the bytes.
const std::vector<Case> cases = {
    key("carriage return", "\r", {13}),
    key("line feed", "\n", {13}),
    key("delete", "\x7f", {8}),
    key("backspace", "\x08", {8}),
    key("letter", "a", {'a'}),
    key("space", " ", {' '}),
    key("ctrl-@", std::string(1, '\0'), ext(3)),
    {"only the first key", "ab", true, true, 1, {'a'}},

    {"lone escape, input over", ESC, false, true, 1, {27}},
    {"lone escape, more may come", ESC, true, false, 0, incomplete},
    {"escape then letter", ESC "x", true, true, 1, {27}},
    {"escape then escape", ESC ESC, true, true, 1, {27}},
    {"escape bracket, input over", ESC "[", false, true, 1, {27}},
    {"escape O, input over", ESC "O", false, true, 1, {27}},

    key("up", ESC "[A", ext(keys::Up)),
    key("down", ESC "[B", ext(keys::Down)),
    key("right", ESC "[C", ext(keys::Right)),
    key("left", ESC "[D", ext(keys::Left)),
    key("up, application mode", ESC "OA", ext(keys::Up)),
    key("down, application mode", ESC "OB", ext(keys::Down)),
    key("right, application mode", ESC "OC", ext(keys::Right)),
    key("left, application mode", ESC "OD", ext(keys::Left)),
    key("ctrl-up", ESC "[1;5A", ext(keys::Up)),
    key("shift-left", ESC "[1;2D", ext(keys::Left)),
    {"arrow then more keys", ESC "[A" ESC "[B", true, true, 3, ext(keys::Up)},

    key("home", ESC "[H", ext(keys::Home)),
    key("end", ESC "[F", ext(keys::End)),
    key("home, application mode", ESC "OH", ext(keys::Home)),
    key("end, application mode", ESC "OF", ext(keys::End)),
    key("home 1~", ESC "[1~", ext(keys::Home)),
    key("end 4~", ESC "[4~", ext(keys::End)),
    key("home 7~", ESC "[7~", ext(keys::Home)),
    key("end 8~", ESC "[8~", ext(keys::End)),
    key("insert", ESC "[2~", ext(keys::Ins)),
    key("delete key", ESC "[3~", ext(keys::Del)),
    key("page up", ESC "[5~", ext(keys::PgUp)),
    key("page down", ESC "[6~", ext(keys::PgDn)),
    key("alt-page up", ESC "[5;3~", ext(keys::PgUp)),
    key("keypad enter", ESC "OM", {13}),

    key("F1 xterm", ESC "OP", ext(59)),
    key("F2 xterm", ESC "OQ", ext(60)),
    key("F3 xterm", ESC "OR", ext(61)),
    key("F4 xterm", ESC "OS", ext(62)),
    key("F1 vt", ESC "[11~", ext(59)),
    key("F2 vt", ESC "[12~", ext(60)),
    key("F3 vt", ESC "[13~", ext(61)),
    key("F4 vt", ESC "[14~", ext(62)),
    key("F5", ESC "[15~", ext(63)),
    key("F6", ESC "[17~", ext(64)),
    key("F7", ESC "[18~", ext(65)),
    key("F8", ESC "[19~", ext(66)),
    key("F9", ESC "[20~", ext(67)),
    key("F10", ESC "[21~", ext(68)),
    key("F11", ESC "[23~", ext(133)),
    key("F12", ESC "[24~", ext(134)),
    key("shift-F5", ESC "[15;2~", ext(63)),
    key("F1 console", ESC "[[A", ext(59)),
    key("F2 console", ESC "[[B", ext(60)),
    key("F3 console", ESC "[[C", ext(61)),
    key("F4 console", ESC "[[D", ext(62)),
    key("F5 console", ESC "[[E", ext(63)),

    // Sequences no PC key has are taken whole and give nothing.
    key("unknown tilde key", ESC "[99~", {}),
    key("back tab", ESC "[Z", {}),
    key("F6 gap 16~", ESC "[16~", {}),
    key("private form", ESC "[?6c", {}),
    key("unknown console key", ESC "[[Z", {}),
    {"sequence broken off by escape", ESC "[1" ESC "[A", true, true, 3, {}},

    key("e acute", "\xc3\xa9", {0x82}),
    key("double horizontal", "\xe2\x95\x90", {0xCD}),
    key("pound sign", "\xc2\xa3", {0x9C}),
    key("euro, not in the code page", "\xe2\x82\xac", {'?'}),
    key("emoji, not in the code page", "\xf0\x9f\x98\x80", {'?'}),
    key("stray continuation byte", "\x80", {'?'}),
    {"broken utf-8", "\xc3" "A", true, true, 1, {'?'}},
    {"incomplete utf-8", "\xc3", true, false, 0, incomplete},
    {"incomplete 3-byte utf-8", "\xe2\x82", true, false, 0, incomplete},
    {"incomplete utf-8, input over", "\xc3", false, true, 1, {'?'}},
};

// Failures name the row instead of dumping its bytes.
void PrintTo(const Case& x, std::ostream* os) { *os << x.name; }

class Decode : public ::testing::TestWithParam<Case> {};

TEST_P(Decode, GivesThePcKeyCodes) {
    const Case& c = GetParam();
    SCOPED_TRACE(hex(c.bytes));
    keys::decoded d = decode(c.bytes, c.more_may_come);
    EXPECT_EQ(d.complete, c.complete);
    if (!c.complete) return;
    EXPECT_EQ(d.used, c.used);
    EXPECT_EQ(codes_of(d), c.codes);
}

INSTANTIATE_TEST_SUITE_P(TerminalBytes, Decode, ::testing::ValuesIn(cases), [](const auto& info) {
    std::string name;
    for (char ch : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

// A key whose bytes arrive in pieces is held until it is whole: no prefix
// gives a key of its own, and once the input ends every prefix is settled.
TEST(DecodePrefixes, AreHeldUntilTheKeyIsWhole) {
    for (const Case& c : cases) {
        if (!c.complete || c.used != c.bytes.size() || c.bytes.size() < 2) continue;
        SCOPED_TRACE(std::string(c.name) + ": " + hex(c.bytes));
        for (std::size_t n = 1; n < c.bytes.size(); ++n) {
            std::string prefix = c.bytes.substr(0, n);
            SCOPED_TRACE("prefix of " + std::to_string(n));
            keys::decoded held = decode(prefix, true);
            EXPECT_FALSE(held.complete);
            EXPECT_EQ(held.count, 0);

            keys::decoded ended = decode(prefix, false);
            EXPECT_TRUE(ended.complete);
            EXPECT_GE(ended.used, 1u);
            EXPECT_LE(ended.used, n);
        }
        // The whole key decodes the same whether or not more input may follow.
        keys::decoded whole = decode(c.bytes, false);
        EXPECT_TRUE(whole.complete);
        EXPECT_EQ(whole.used, c.used);
        EXPECT_EQ(codes_of(whole), c.codes);
    }
}

// However long a sequence gets, it is eventually taken and dropped.
TEST(DecodeNoise, OverlongSequenceIsDropped) {
    std::string s = ESC "[" + std::string(40, '1');
    keys::decoded d = decode(s, true);
    ASSERT_TRUE(d.complete);
    EXPECT_EQ(d.count, 0);
    EXPECT_GE(d.used, 2u);
    EXPECT_LE(d.used, s.size());
}

}  // namespace
