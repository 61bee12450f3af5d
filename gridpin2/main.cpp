/*
 * Runs the screens as a state machine: each returns the state to enter next, and the loop stops at
 * end. The map values are globals because one screen fills them and a later one reads them.
 */
#include <cstdio>

#include "arith.h"
#include "fileio.h"
#include "console.h"
#include "gridpin2.h"

float CMW, CMH, LONT, LATT, ELONT, WLONT, NLATT, SLATT, RATLO, RATLT;
float ELOND, ELONM, ELONS, WLOND, WLONM, WLONS;
float NLATD, NLATM, NLATS, SLATD, SLATM, SLATS;

namespace {

[[noreturn]] void fault(const char* kind) {
    // Pending screen output goes out first, so the message follows it.
    con::flush();
    std::fprintf(stderr, "Floating point error: %s.\n", kind);
    con::exit(1);
}

void setup() {
    state s = state::hello;
    while (s != state::end) {
        switch (s) {
            case state::hello: s = hello(); break;
            case state::lon: s = lon(); break;
            case state::lat: s = lat(); break;
            case state::cm: s = cm(); break;
            case state::coord: s = coord(); break;
            case state::result: s = result(); break;
            case state::bye: s = bye(); break;
            case state::end: break;
        }
    }
}

}  // namespace

int main() {
    con::open_standard_descriptors();
    con::init("gridpin2");
    // Installed before setup, so it is in place for the screens' arithmetic.
    fpfault = fault;
    setup();
    con::exit(0);
}
