#include "tbox.h"

#include "console.h"
#include "terminal.h"

// The later rows are placed by the terminal's own line handling and a cursor
// forward, not by positioning, so the frame is one stream of text.
void tbox(std::int16_t x, std::int16_t y, std::int16_t l, std::int16_t h) {
    con::gotoxy(x, y);
    con::printf("\xC9");
    for (int i = 0; i < l; ++i) con::printf("\xCD");
    con::printf("\xBB\n");
    for (int r = 0; r < h; ++r) {
        con::printf("\033[%dC", x - 1);
        con::printf("\xBA");
        for (int i = 0; i < l; ++i) con::printf(" ");
        con::printf("\xBA\n");
    }
    con::printf("\033[%dC", x - 1);
    con::printf("\xC8");
    for (int i = 0; i < l; ++i) con::printf("\xCD");
    con::printf("\xBC");
}

void curs(std::int16_t Z) {
    if (Z == 1)
        con::printf("\033[?25l");
    else if (Z == 0)
        con::printf("\033[?25h");
    if (Z == 0 || Z == 1) term::note_cursor_hidden(Z == 1);
}
