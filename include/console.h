#pragma once
// The console, keyboard and clock services the programs are written against,
// on a POSIX terminal. Programs hand it code page 437 text; the layer shows it
// as UTF-8, reads the keyboard as PC key codes and keeps the terminal sane.
#include <cstddef>
#include <cstdint>

namespace con {

// Takes over the terminal; the first call of every program.
void init(const char* program_name);

// --- output -----------------------------------------------------------------
void clrscr();
void gotoxy(int x, int y);
// The program's own text: "\n", "\033[%dC", "\033[1m", "\033[5m" and "\033[0m"
// act; every other byte shows as its glyph. Only %s, %d and %% are known.
// Text passed for %s came from outside and is shown as glyphs, byte for byte.
void printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void puts(const char* s);
// The program's own text as printf shows it, without a line end.
void cputs(const char* s);
// Writes pending output to the terminal; every read, pause and exit does it.
void flush();

// --- keyboard and standard input ----------------------------------------------
int getch();
int getche();
// A key that chooses, read as getch reads it, where a function or cursor key
// is one key: its 0 is returned and its scan code taken with it, as is a
// scan code still owed to an earlier read.
int getch_whole();
int toupper(int c);

// A new line is typed at the cursor into a field of size - 1 characters, or
// of width where that is less (an entry inside a box ends at its edge); the
// bell sounds for a character that does not fit. Enter ends the line and
// leaves the cursor in column 1 of the next row.

// Line entry: the rest of the current standard-input line, without its line
// end, cut to size - 1 characters.
void gets_bounded(char* buf, std::size_t size, std::size_t width = SIZE_MAX);
template <std::size_t N>
void gets(char (&buf)[N]) { gets_bounded(buf, N); }

// Word entry, as scanf("%s"): skips white space, takes one word (cut to
// size - 1 characters), leaves the rest of its line pending.
void scanf_word(char* buf, std::size_t size, std::size_t width = SIZE_MAX);
template <std::size_t N>
void scanf(const char* /* always "%s" */, char (&buf)[N], std::size_t width = SIZE_MAX) {
    scanf_word(buf, N, width);
}

// Drops what is left of the current standard-input line, if anything.
void drop_pending_line();

// Standard input that ends, or standard output that fails (its reader gone,
// the terminal hung up), ends the run: the terminal given back, a line on
// standard error, exit status 2.
// For a harness that feeds standard input many times in one process: fn is
// called at that ending in place of ending the program, and must not
// return (it throws or jumps away); null gives the usual ending back.
void on_end_of_input(void (*fn)());
// Forgets standard input read but not yet taken, and an end of input seen.
void reset_input();

// --- clock ------------------------------------------------------------------
void sleep(unsigned seconds);

struct date {
    std::int16_t da_year;
    std::int8_t da_day;
    std::int8_t da_mon;
};
void getdate(date* d);

// --- ending -------------------------------------------------------------------
// Flushes the screen, gives the terminal back and ends with this status.
[[noreturn]] void exit(int status);

}  // namespace con
