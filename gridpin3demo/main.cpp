/*
 * Runs the screens in a loop, each naming its successor, over a map and a location held in globals
 * that outlast any one screen. The loop has no exit of its own: the run ends inside bye.
 */
#include <cstdio>

#include "arith.h"
#include "fileio.h"
#include "gridpin3demo.h"

mapdata map;
char mapname[30];
char LOC[20];
location point;
con::date today;
char cfile[30];
char ch;

namespace {

[[noreturn]] void fault(const char* kind) {
    con::flush();
    std::fprintf(stderr, "Floating point error: %s.\n", kind);
    std::fputs("Abnormal program termination\r\n", stderr);
    con::exit(3);
}

void setup() {
    state s = state::hello;
    for (;;) {
        switch (s) {
            case state::hello: s = hello(); break;
            case state::choice: s = choice(); break;
            case state::coord: s = coord(); break;
            case state::output: s = output(); break;
            case state::choice2: s = choice2(); break;
            case state::printfile: s = printfile(); break;
            // bye never returns, so no next state is assigned and no break is needed.
            case state::bye: bye();
        }
    }
}

}  // namespace

int main() {
    con::open_standard_descriptors();
    con::init("gridpin3demo");
    fpfault = fault;
    setup();
}
