#pragma once
// The layer's output buffer, shared by the console and keyboard services.
#include <cstddef>

namespace out {

// Bytes for the terminal as they are: escape sequences, UTF-8.
void raw(const char* s, std::size_t n);
// Bytes from outside the program: each one shows as its code page 437 glyph.
void glyphs(const char* s, std::size_t n);
// The program's own text: newline and the escape sequences act, the rest are glyphs.
void own(const char* s, std::size_t n);
void flush();

// Where the cursor stands once the terminal has taken what was written:
// column 1 to 80, or 81 just after a character written in column 80 (the
// terminal wraps at the next character); row 1 to 25.
struct position {
    int col, row;
};
position cursor();
void move_to(int col, int row);
void bell();

}  // namespace out
