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

}  // namespace out
