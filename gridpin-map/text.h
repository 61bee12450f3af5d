#pragma once
// Text between the map record's code page 437 and the UTF-8 of the command
// line, the terminal and the output formats.
#include <string>
#include <string_view>

namespace gpmap {

// Appends the UTF-8 of each byte's glyph. Control bytes become the glyphs the
// PC console draws for them, so a crafted file cannot drive the terminal.
void cp437_to_utf8(std::string_view bytes, std::string& out);

// The code page 437 bytes of a UTF-8 text. Throws std::invalid_argument
// naming the first character that is not valid UTF-8 or that the code page
// lacks.
std::string utf8_to_cp437(std::string_view text);

// Whether the text is valid UTF-8 without control characters other than tab,
// line feed and carriage return (which no output format can carry).
bool clean_utf8(std::string_view text);

// A short, terminal-safe rendering of arbitrary input for an error message:
// printable ASCII as it is, every other byte as \xNN, cut after 40 bytes.
std::string for_message(std::string_view text);

}  // namespace gpmap
