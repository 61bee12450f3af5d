#include "title.h"

#include "console.h"
#include "tbox.h"
#include "wording.h"

void title(const char* version_line, unsigned first_pause, unsigned last_pause) {
    tbox(33, 10, 13, 1);
    con::gotoxy(35, 11);
    con::puts("  \033[1m\033[5mGRIDPIN\033[0m  ");
    con::sleep(first_pause);
    tbox(14, 14, 52, 1);
    con::gotoxy(16, 15);
    con::puts(wording::credit);
    con::sleep(1);
    tbox(20, 18, 39, 1);
    con::gotoxy(23, 19);
    con::puts(version_line);
    con::sleep(last_pause);
}
