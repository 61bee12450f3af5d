#pragma once
// gridpin3demo: a stored map, any number of locations, printed, filed and
// paged through.
#include "console.h"
#include "mapdata.h"

// The program-wide state of a run; all zero at start.
extern mapdata map;        // the map record, as read from the map file
extern char mapname[30];   // the word typed at the map file prompt; the file read is always "demo-map"
extern char LOC[20];       // the location name
extern location point;     // its distances, then its position
extern con::date today;    // when location entry last started
extern char cfile[30];     // the coordinate file's name, once given
extern char ch;            // the key pressed on the result screen

// The screens; each returns the one that comes next.
enum class state { hello, choice, coord, output, choice2, printfile, bye };

state hello();
state choice();
state coord();
state output();
state choice2();
state printfile();
[[noreturn]] void bye();

// The result screen's outputs.
void print_result();
bool file_result();  // false when the coordinate file cannot be opened
