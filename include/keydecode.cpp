#include "keydecode.h"

#include "cp437.h"

namespace keys {
namespace {

// Longest sequence held while waiting for its final byte; terminals send far
// shorter ones, so anything longer is noise and is dropped.
constexpr std::size_t max_sequence = 32;

decoded one(std::size_t used, int code) { return {true, used, 1, {code, 0}}; }
decoded extended(std::size_t used, int scancode) { return {true, used, 2, {0, scancode}}; }
decoded dropped(std::size_t used) { return {true, used, 0, {0, 0}}; }
decoded need_more() { return {false, 0, 0, {0, 0}}; }

int tilde_key(int n) {
    switch (n) {
        case 1: case 7: return Home;
        case 2: return Ins;
        case 3: return Del;
        case 4: case 8: return End;
        case 5: return PgUp;
        case 6: return PgDn;
        case 11: return F1;
        case 12: return F2;
        case 13: return F3;
        case 14: return F4;
        case 15: return F5;
        case 17: return F6;
        case 18: return F7;
        case 19: return F8;
        case 20: return F9;
        case 21: return F10;
        case 23: return F11;
        case 24: return F12;
        default: return 0;
    }
}

int final_key(unsigned char f) {
    switch (f) {
        case 'A': return Up;
        case 'B': return Down;
        case 'C': return Right;
        case 'D': return Left;
        case 'H': return Home;
        case 'F': return End;
        case 'P': return F1;
        case 'Q': return F2;
        case 'R': return F3;
        case 'S': return F4;
        default: return 0;
    }
}

// A control sequence after ESC [ or ESC O: parameters, intermediates, final.
decoded sequence(const unsigned char* b, std::size_t n, bool more_may_come) {
    std::size_t i = 2;
    while (i < n && b[i] >= 0x30 && b[i] <= 0x3f) ++i;
    while (i < n && b[i] >= 0x20 && b[i] <= 0x2f) ++i;
    if (i >= max_sequence) return dropped(max_sequence);
    if (i == n) return more_may_come ? need_more() : dropped(n);
    unsigned char f = b[i];
    if (f < 0x40 || f > 0x7e) return dropped(i);  // broken off: the byte starts the next key
    std::size_t used = i + 1;
    if (b[2] >= 0x3c && b[2] <= 0x3f) return dropped(used);  // private forms are no keys
    int first = 0;
    for (std::size_t k = 2; k < i && b[k] >= '0' && b[k] <= '9'; ++k) {
        first = first * 10 + (b[k] - '0');
        if (first > 999) return dropped(used);
    }
    int scancode = 0;
    if (f == '~')
        scancode = tilde_key(first);
    else if (b[1] == 'O' && f == 'M' && i == 2)
        return one(used, 13);  // keypad Enter in application mode
    else
        scancode = final_key(f);
    return scancode ? extended(used, scancode) : dropped(used);
}

decoded escape(const unsigned char* b, std::size_t n, bool more_may_come) {
    if (n == 1) return more_may_come ? need_more() : one(1, 27);
    if (b[1] != '[' && b[1] != 'O') return one(1, 27);  // Escape, then a key of its own
    if (n == 2) return more_may_come ? need_more() : one(1, 27);
    if (b[1] == '[' && b[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
        if (n == 3) return more_may_come ? need_more() : dropped(3);
        if (b[3] >= 'A' && b[3] <= 'E') return extended(4, F1 + (b[3] - 'A'));
        return (b[3] >= 0x40 && b[3] <= 0x7e) ? dropped(4) : dropped(3);
    }
    return sequence(b, n, more_may_come);
}

}  // namespace

decoded decode(const unsigned char* b, std::size_t n, bool more_may_come) {
    unsigned char c = b[0];
    if (c == 0x1b) return escape(b, n, more_may_come);
    if (c == 0x0d || c == 0x0a) return one(1, 13);
    if (c == 0x7f) return one(1, 8);
    if (c == 0x00) return extended(1, 3);  // Ctrl-@ as the PC keyboard gives it
    if (c < 0x80) return one(1, c);
    char32_t cp;
    std::size_t len = cp437::decode_utf8(b, n, &cp);
    if (len == 0) return more_may_come ? need_more() : one(n, '?');
    return one(len, cp437::from_unicode(cp));
}

}  // namespace keys
