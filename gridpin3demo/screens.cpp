#include <cstring>

#include "arith.h"
#include "entry.h"
#include "gridpin3demo.h"
#include "mapfile.h"
#include "tbox.h"
#include "title.h"
#include "wording.h"

namespace {

char cmstr[80];

// Entries inside a box end where the cursor would reach the box's inner edge.
constexpr std::size_t map_name_field = 27;  // columns 25 to 51 of a box whose inside ends at 52
constexpr std::size_t distance_field = 13;  // columns 33 to 45 on the South line (inside ends at 46), the same for East

void at(int x, int y, const char* text) {
    con::gotoxy(x, y);
    con::cputs(text);
}

}  // namespace

state hello() {
    con::clrscr();
    curs(1);
    title(wording::version3, 1, 3);
    return state::choice;
}

state choice() {
    con::clrscr();
    tbox(2, 2, 50, 8);
    at(4, 3, "\033[1mEnter map file name: \033[0m");
    con::scanf("%s", mapname, map_name_field);
    if (!open_map()) {
        at(4, 5, "Demo-map not on drive.");
        con::gotoxy(4, 7);
        con::puts("Demonstration terminated.");
        con::sleep(3);
        con::clrscr();
        return state::bye;
    }
    load();
    char desc[sizeof map.DESC + 1] = {};  // a description without its NUL shows its 30 bytes
    std::memcpy(desc, map.DESC, sizeof map.DESC);
    con::gotoxy(4, 6);
    con::printf("Description: %s", desc);
    at(4, 9, "\"Enter\" to continue,");
    at(4, 10, "any key to re-enter.");
    int key = con::getche();
    close_map();
    return key == 13 ? state::coord : state::choice;
}

state coord() {
    con::clrscr();
    con::getdate(&today);
    tbox(2, 2, 44, 9);
    at(14, 2, " Enter Location Data ");
    at(5, 4, "Location name: ");
    // Every way here follows a word entry; what it left of its line is not
    // the name.
    con::drop_pending_line();
    con::gets(LOC);
    at(5, 6, "\033[1mEnter measurements for desired location.\033[0m");
    at(5, 7, "Distance from South margin: ");
    con::scanf("%s", cmstr, distance_field);
    point.HOMH = distance_entry(cmstr);
    at(5, 8, "Distance from East margin: ");
    con::scanf("%s", cmstr, distance_field);
    point.HOMW = distance_entry(cmstr);
    at(5, 10, "\"Enter\" to continue,");
    at(5, 11, "any key to re-enter.");
    if (con::getche() != 13) return state::coord;
    locate(point, map.RATLO, map.RATLT, map.ELONT, map.SLATT);
    saved outcome = save();
    if (outcome == saved::whole) return state::output;
    con::printf("\n\n\n\nError writing file: demo-map");
    con::sleep(3);
    // A file that took the open but not the record shows the result anyway.
    return outcome == saved::not_written ? state::output : state::choice2;
}

state output() {
    con::clrscr();
    tbox(2, 2, 60, 17);
    con::gotoxy(5, 4);
    con::printf("Location: \033[1m%s\033[0m.", LOC);
    at(5, 5, "Map-file: demo-map");
    con::gotoxy(5, 8);
    con::printf("%d degrees %d minutes %d seconds West.", point.LDX, point.LMX, point.LSX);
    con::gotoxy(5, 9);
    con::printf("%d degrees %d minutes %d seconds North.", point.NDX, point.NMX, point.NSX);
    at(5, 12, "Output coordinates? \"P\" to printer");
    at(5, 13, "\"F\" to file, any key to continue.");
    ch = static_cast<char>(con::toupper(con::getch_whole()));
    if (ch == 'P') {
        print_result();
        return state::output;
    }
    if (ch == 'F') return file_result() ? state::output : state::coord;
    return state::choice2;
}

state choice2() {
    at(5, 15, "Plot another location? ");
    at(5, 17, "\"S\" for same map. \"N\" for new map.");
    at(5, 18, "\"C\" to view coordinate file.");
    at(5, 19, "\"X\" to exit.");
    switch (con::toupper(con::getch_whole())) {
        case 'S': return state::coord;
        case 'N': return state::choice;
        case 'C': return state::printfile;
        case 'X': return state::bye;
        default: con::clrscr(); return state::choice2;
    }
}

void bye() {
    con::printf("\n\n\n");
    for (const char* line : wording::signoff3) con::puts(line);
    con::printf("\n");
    con::exit(0);
}
