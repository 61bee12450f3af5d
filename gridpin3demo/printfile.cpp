// The coordinate-file viewer: one record a page, a key after each.
#include "cp437.h"
#include "gridpin3demo.h"
#include "textfile.h"

namespace {

char string[80];

// A line as read: its text shown as it is, its line end as a line end.
void show_line(const char* line) {
    std::size_t n = 0;
    while (line[n] && line[n] != '\n') ++n;
    char text[sizeof string];
    for (std::size_t i = 0; i < n; ++i) text[i] = line[i];
    text[n] = '\0';
    con::printf("%s", text);
    if (line[n] == '\n') con::printf("\n");
}

}  // namespace

state printfile() {
    con::clrscr();
    con::printf("\n\n\n");
    char name[3 * sizeof cfile];  // opened as typed, not as its code page 437 bytes
    con::FILE* fptr2 = con::fopen(cp437::utf8(cfile, name, sizeof name), "r");
    if (!fptr2) return state::bye;
    con::printf("Data from coordinate file: %s\n\n", cfile);
    while (con::fgetc(fptr2) >= 0) {
        for (int count = 0; count < 5; ++count)
            if (con::fgets(string, sizeof string, fptr2)) show_line(string);
        con::printf("\n\nPress any key for next location.\n\n\n");
        con::getch();
    }
    con::fclose(fptr2);
    return state::output;
}
