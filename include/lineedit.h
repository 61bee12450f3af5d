#pragma once
// One line being typed into an entry: its text, its cursor and its place on
// the screen, and the edits a key makes, each shown as it is made.
#include <cstddef>

namespace edit {

// The longest field an entry has.
constexpr std::size_t most = 79;

struct line {
    unsigned char text[most];  // code page 437, never a control character
    std::size_t len;
    std::size_t cur;    // 0 to len
    std::size_t width;  // characters the field takes
    int col, row;       // where its first character stands
};

// A field of at most width characters from where the cursor stands, and
// never reaching the screen's last row's end.
void start(line& l, std::size_t width);

// Each edit shows itself; insert rings the bell when the field is full.
void insert(line& l, unsigned char c);
void erase_before(line& l);
void erase_at(line& l);
void erase_all(line& l);
void erase_word(line& l);
void left(line& l);
void right(line& l);
void home(line& l);
void end(line& l);

// Enter: the cursor goes to column 1 of the row after the text's last.
void finish(line& l);

}  // namespace edit
