// The result screen's outputs: the printer and the coordinate file.
#include "cp437.h"
#include "gridpin3demo.h"
#include "printer.h"
#include "textfile.h"

void print_result() {
    con::prnprintf("\n\nLocation: %s.", LOC);
    con::prnprintf("\nMap-file: demo-map");
    con::prnprintf("\n%d degrees %d minutes %d seconds West.", point.LDX, point.LMX, point.LSX);
    con::prnprintf("\n%d degrees %d minutes %d seconds North.\n\n\n", point.NDX, point.NMX, point.NSX);
    // A printout nobody took is not passed over in silence.
    if (!con::prnend()) {
        con::gotoxy(5, 15);
        con::printf("Printer not ready.");
        con::sleep(3);
    }
}

namespace {

void ask_name() {
    con::gotoxy(5, 15);
    con::printf("Enter coordinate file name: ");
    con::scanf("%s", cfile);
}

void write_error() {
    con::printf("\n\n\n\nError writing file: %s", cfile);
    con::sleep(3);
}

void blank_row(int row) {
    con::gotoxy(5, row);
    con::puts("                                        ");
}

}  // namespace

bool file_result() {
    if (cfile[1] == '\0') ask_name();  // a name of one character is never offered
    con::gotoxy(5, 15);
    con::printf("\"Enter\" to store data in: %s.         ", cfile);
    con::gotoxy(5, 16);
    con::puts("Any key to select new coordinate file.");
    if (con::getch() != 13) {
        blank_row(15);
        blank_row(16);
        ask_name();
    }
    con::gotoxy(5, 15);
    con::printf("                                                       ");
    char name[3 * sizeof cfile];  // opened as typed, not as its code page 437 bytes
    con::FILE* fptr1 = con::fopen(cp437::utf8(cfile, name, sizeof name), "a");
    if (!fptr1) {
        write_error();
        return false;
    }
    con::fprintf(fptr1, "\nLocation: %s", LOC);
    con::fprintf(fptr1, "\nMap-file: demo-map");
    con::fprintf(fptr1, "\nEntered: %d-%d-%d", today.da_mon, today.da_day, today.da_year);
    con::fprintf(fptr1, "\n%d degrees %d minutes %d seconds West.", point.LDX, point.LMX, point.LSX);
    con::fprintf(fptr1, "\n%d degrees %d minutes %d seconds North.\n", point.NDX, point.NMX, point.NSX);
    // A record the opened file did not take whole is not in it at all; the
    // result screen comes back, so that it can be stored again.
    if (con::fclose(fptr1) != 0) write_error();
    return true;
}
