#pragma once
// Turns the bytes a terminal sends for one key press into the key codes a PC
// keyboard gives: a character code, or 0 followed by the key's scan code.
#include <cstddef>

namespace keys {

struct decoded {
    bool complete;      // false: the bytes so far may be the start of a longer key
    std::size_t used;   // bytes taken by this key
    int count;          // codes it gives: 0 (a sequence no PC key has), 1 or 2
    int codes[2];
};

// Decodes the key at b[0..n), n >= 1. With more_may_come false the bytes are
// all there will be (the short wait after an Escape has passed, or the input
// has ended), and the result is always complete.
decoded decode(const unsigned char* b, std::size_t n, bool more_may_come);

// PC scan codes of the extended keys.
enum scan : int {
    F1 = 59, F2, F3, F4, F5, F6, F7, F8, F9, F10,
    Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77,
    End = 79, Down = 80, PgDn = 81, Ins = 82, Del = 83,
    F11 = 133, F12 = 134,
};

}  // namespace keys
