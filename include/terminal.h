#pragma once
// The terminal's modes: the user's own, saved at start and given back on every
// way out, and the one the layer reads in.
#include <cstddef>

namespace term {

// Saves the terminal's modes and installs the handlers that give them back:
// every signal that ends the program gives the terminal back first. Then sets
// the one mode the layer reads in: bytes as they are typed, no echo, no line
// editing, signal keys still signals.
void init(const char* program_name);
bool is_tty();
// Whether standard input is a terminal that has hung up.
bool hung_up();

// Whether the program has the cursor hidden from now on. While it runs the
// cursor is the program's; whatever way it ends, the user gets it back shown.
void note_cursor_hidden(bool hidden);

// Writes pending output, then gives back the user's own modes, a visible
// cursor and standard input's own file flags; safe to call more than once.
void restore();

}  // namespace term
