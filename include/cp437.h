#pragma once
// The PC character set: the programs hold and print their text as code page
// 437 bytes; the terminal speaks UTF-8.
#include <cstddef>
#include <cstdint>

namespace cp437 {

// Unicode code point of the glyph the PC console shows for this byte.
char32_t glyph(unsigned char byte);

// The byte whose glyph is this code point; '?' where the code page has none.
unsigned char from_unicode(char32_t cp);

// Writes the UTF-8 form of the byte's glyph to out (room for 3 bytes) and
// returns its length.
std::size_t glyph_utf8(unsigned char byte, char* out);

// The text's glyphs in UTF-8, cut to fit size - 1 bytes (3 per character
// always fit): a name typed on the PC's keyboard as the file system spells
// it. Returns out.
char* utf8(const char* text, char* out, std::size_t size);

// Decodes one UTF-8 character from b[0..n). Returns the bytes it takes, or 0
// when the bytes so far are a valid but incomplete start. A byte that cannot
// start or continue a character takes 1 byte and gives U+FFFD.
std::size_t decode_utf8(const unsigned char* b, std::size_t n, char32_t* cp);

}  // namespace cp437
