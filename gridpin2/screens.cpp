/*
 * Asks for a map's boundaries and size, then for one location, and shows that location's position.
 * Each screen returns the next state, or its own when the key at the confirmation is not Enter,
 * which asks for the same values again and overwrites them. Order matters: cm derives the map's
 * ratios from the boundaries entered in lon and lat, and coord uses those ratios to fill the point
 * that result prints.
 */
#include "arith.h"
#include "console.h"
#include "entry.h"
#include "gridpin2.h"
#include "tbox.h"
#include "title.h"
#include "wording.h"

namespace {

char numstr[80];
// Shared by the size and distance prompts, so each text is converted before the next prompt
// overwrites it.
char cmstr[80];

// The location entry's own: only the accepted entry reaches the result.
char LOC[20];
// Filled by coord and read by result, which does no arithmetic of its own.
location point;

#define CONFIRM "Input OK?\nHit Enter to continue, or any key to re-enter."

float entry(const char* prompt, char* text, std::size_t size) {
    con::cputs(prompt);
    con::gets_bounded(text, size);
    return float_entry(text);
}

float number(const char* prompt) { return entry(prompt, numstr, sizeof numstr); }

// Degrees, minutes and seconds of one boundary, and its total.
float boundary(float& D, float& M, float& S) {
    // Three separate statements keep the prompts in this order, which calls placed inside the
    // argument list of dms would not guarantee.
    D = number("\n\nEnter degrees:");
    M = number("Enter minutes:");
    S = number("Enter seconds:");
    return dms(D, M, S);
}

}  // namespace

state hello() {
    curs(1);
    con::clrscr();
    title(wording::version2, 2, 5);
    return state::lon;
}

state lon() {
    curs(0);
    con::clrscr();
    con::printf("\033[1mEastern Longitude\033[0m");
    ELONT = boundary(ELOND, ELONM, ELONS);
    con::printf("\n\n\033[1mWestern Longitude\033[0m");
    WLONT = boundary(WLOND, WLONM, WLONS);
    con::printf("\n" CONFIRM);
    // 13 is the carriage return of the Enter key. Any other key repeats both longitudes, not just
    // the last one.
    return con::getche() == 13 ? state::lat : state::lon;
}

state lat() {
    con::clrscr();
    con::printf("\033[1mNorthern Latitude\033[0m");
    NLATT = boundary(NLATD, NLATM, NLATS);
    con::printf("\n\n\033[1mSouthern Latitude\033[0m");
    SLATT = boundary(SLATD, SLATM, SLATS);
    con::printf("\n" CONFIRM);
    return con::getche() == 13 ? state::cm : state::lat;
}

state cm() {
    con::clrscr();
    con::printf("\033[1mMap width and height in millimeters:\033[0m");
    CMW = entry("\n\nWidth in mm:", cmstr, sizeof cmstr);
    CMH = entry("Height in mm:", cmstr, sizeof cmstr);
    con::printf("\n" CONFIRM);
    if (con::getche() != 13) return state::cm;
    // Runs only once the size is accepted, when all four boundary totals are in place. RATLO and
    // RATLT get their values here, and coord depends on them.
    calc(ELONT, WLONT, NLATT, SLATT, CMW, CMH, LONT, LATT, RATLO, RATLT);
    return state::coord;
}

state coord() {
    con::clrscr();
    con::printf("\033[1mLocation:\033[0m");
    con::gets(LOC);
    con::printf("\n\n\033[1mEnter measurements in mm for desired location:\033[0m");
    con::printf("\n\nDistance from South margin in mm:");
    con::gets(cmstr);
    // Distances count in whole millimetres: an entry of 12.7 is taken as 12.
    point.HOMH = distance_entry(cmstr);
    con::printf("Distance from East margin in mm:");
    con::gets(cmstr);
    point.HOMW = distance_entry(cmstr);
    con::printf("\n\n" CONFIRM);
    if (con::getche() != 13) return state::coord;
    // Turns the accepted distances into the degrees, minutes and seconds that result prints,
    // measuring from the East and South boundaries.
    locate(point, RATLO, RATLT, ELONT, SLATT);
    return state::result;
}

state result() {
    con::clrscr();
    con::printf("Coordinates for \033[1m%s\033[0m are:", LOC);
    con::printf("\n\n%d degrees %d minutes %d seconds West.", point.LDX, point.LMX, point.LSX);
    con::printf("\n%d degrees %d minutes %d seconds North.", point.NDX, point.NMX, point.NSX);
    return state::bye;
}

state bye() {
    // The screen is not cleared here, so the coordinates stay visible above the sign-off.
    con::printf("\n\n\n");
    con::puts(wording::signoff2[0]);
    con::puts(wording::signoff2[1]);
    con::printf("\n");
    return state::end;
}
