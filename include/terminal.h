#pragma once
// The terminal's modes: the user's own, saved at start and given back on every
// way out, and the two the layer reads in.
#include <cstddef>

namespace term {

// Saves the terminal's modes and installs the handlers that give them back.
void init(const char* program_name);
bool is_tty();

// Canonical, echoing line input, for line and word entry.
void line_mode();
// One byte at a time, no echo, no line editing, for key reads.
void key_mode();
// The user's own modes again; safe to call more than once.
void restore();

// For each byte read from the terminal, in order: whether the terminal echoed
// it. Keys typed ahead while keys were read were not echoed, and an entry
// that takes them shows them itself.
bool byte_was_echoed();

}  // namespace term
