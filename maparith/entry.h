#pragma once
// Typed numbers to values. Nothing is validated and nothing is reported: text
// without digits is 0, and a number followed by other text is its leading part.
#include <cstdint>

// Floating entry: a decimal number, optionally signed, with an optional
// fraction and exponent, rounded to a 32-bit float. A value too large for one
// is a floating-point fault ("Overflow").
float float_entry(const char* text);

// Distance entry: an optionally signed run of decimal digits; a value that
// does not fit keeps its low 32 bits.
std::int32_t distance_entry(const char* text);
