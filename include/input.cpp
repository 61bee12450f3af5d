// Keyboard and standard input. On a terminal, line and word entries use the
// terminal's own line editing and echo, and key reads come straight from it
// one key at a time, leaving any rest of a line pending for the next entry.
// From a pipe or a file the same reads take the one stream in order.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "console.h"
#include "cp437.h"
#include "keydecode.h"
#include "output.h"
#include "terminal.h"

namespace con {
namespace {

const char* program = "gridpin";

// Standard input read but not yet taken by an entry; silent[i] marks a byte
// the terminal did not echo, which the entry that takes it shows.
unsigned char inbuf[4096];
bool silent[4096];
std::size_t inpos = 0, inlen = 0;
bool at_end = false;
// A word entry left the rest of its line pending.
bool midline = false;

// Bytes read from the terminal for a key but not yet taken.
unsigned char keybuf[64];
std::size_t keylen = 0;
// The scan code that follows the 0 of an extended key.
int pending_scan = -1;

// How long a lone Escape waits for the rest of a key sequence.
constexpr int escape_wait_ms = 50;

void (*end_hook)() = nullptr;

[[noreturn]] void end_of_input() {
    out::flush();
    term::restore();
    if (end_hook) end_hook();  // it does not return; if it did, the ending below still holds
    std::fprintf(stderr, "%s: end of input\n", program);
    std::exit(2);
}

// read(2) on standard input that waits when it is non-blocking: EAGAIN is
// "nothing yet", never the end of input.
ssize_t read_in(void* buf, std::size_t n) {
    for (;;) {
        ssize_t r = ::read(STDIN_FILENO, buf, n);
        if (r < 0 && errno == EAGAIN) {
            pollfd p = {STDIN_FILENO, POLLIN, 0};
            poll(&p, 1, -1);
            continue;
        }
        return r;
    }
}

bool is_line_end(unsigned char c) {
    // A carriage return can only come from keys typed ahead before the
    // terminal was in line mode; the terminal maps Enter to "\n" otherwise.
    return c == '\n' || (c == '\r' && term::is_tty());
}

bool is_blank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Shows what the terminal did not echo of inbuf[inpos, upto).
void echo_typed_ahead(std::size_t upto) {
    for (std::size_t i = inpos; i < upto; ++i) {
        if (!silent[i]) continue;
        silent[i] = false;
        unsigned char c = inbuf[i];
        if (is_line_end(c)) {
            out::raw("\n", 1);
            continue;
        }
        char32_t cp;
        std::size_t len = cp437::decode_utf8(inbuf + i, upto - i, &cp);
        if (len == 0) {  // the rest of the character has not come yet
            silent[i] = true;
            break;
        }
        char b = static_cast<char>(cp437::from_unicode(cp));
        out::glyphs(&b, 1);
        for (std::size_t k = 1; k < len; ++k) silent[i + k] = false;
        i += len - 1;
    }
}

bool input_waiting() {
    pollfd p = {STDIN_FILENO, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// From a terminal, one line at most: what is typed beyond it stays in the
// terminal for the key reads that may come first.
bool fill_from_terminal() {
    if (keylen > 0) {  // keys typed ahead of this entry
        std::memcpy(inbuf + inlen, keybuf, keylen);
        for (std::size_t i = 0; i < keylen; ++i) silent[inlen + i] = true;
        inlen += keylen;
        keylen = 0;
        return true;
    }
    term::line_mode();
    bool got = false;
    while (inlen < sizeof inbuf) {
        // Keys typed ahead show at the prompt before the rest of their line
        // is typed, where the terminal echoes it; only when the line has to
        // be waited for, so that a line already there goes out with the screen.
        if (inlen > inpos && silent[inlen - 1] && !input_waiting()) {
            echo_typed_ahead(inlen);
            out::flush();
        }
        unsigned char b;
        ssize_t r = read_in(&b, 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {  // end of file, or the terminal hung up (EIO)
            at_end = true;
            break;
        }
        got = true;
        silent[inlen] = !term::byte_was_echoed();
        inbuf[inlen++] = b;
        if (is_line_end(b)) break;
    }
    return got;
}

// From a pipe or a file: nothing echoes it, so every entry shows what it
// takes, and a scripted run looks as if it had been typed.
bool fill_from_stream() {
    for (;;) {
        ssize_t r = read_in(inbuf + inlen, sizeof inbuf - inlen);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            at_end = true;
            return false;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(r); ++i) silent[inlen + i] = true;
        inlen += static_cast<std::size_t>(r);
        return true;
    }
}

// Reads more standard input into inbuf. False at the end of input.
bool fill() {
    if (at_end) return false;
    if (inpos == inlen) {
        inpos = inlen = 0;
    } else if (inpos > 0) {
        std::memmove(inbuf, inbuf + inpos, inlen - inpos);
        std::memmove(silent, silent + inpos, inlen - inpos);
        inlen -= inpos;
        inpos = 0;
    }
    return term::is_tty() ? fill_from_terminal() : fill_from_stream();
}

// The next byte of standard input without taking it; false at the end.
bool peek(unsigned char* c) {
    if (inpos == inlen && !fill()) return false;
    *c = inbuf[inpos];
    return true;
}

// Takes the next character of standard input, as code page 437.
unsigned char take_char() {
    char32_t cp;
    std::size_t len;
    while ((len = cp437::decode_utf8(inbuf + inpos, inlen - inpos, &cp)) == 0) {
        if (!fill()) {  // a character cut off by the end of input
            len = inlen - inpos;
            cp = 0xFFFD;
            break;
        }
    }
    echo_typed_ahead(inpos + len);
    inpos += len;
    return cp437::from_unicode(cp);
}

void take_line_end() {
    echo_typed_ahead(inpos + 1);
    ++inpos;
}

// Entries are stdin reads; a scan code still owed to a key read is dropped.
void start_entry() {
    out::flush();
    pending_scan = -1;
}

// Reads one byte for a key from the terminal; waits at most wait_ms when not
// negative. False when nothing came in that time.
bool read_key_byte(int wait_ms) {
    if (keylen == sizeof keybuf) return false;
    if (wait_ms >= 0) {
        pollfd p = {STDIN_FILENO, POLLIN, 0};
        int r;
        while ((r = poll(&p, 1, wait_ms)) < 0 && errno == EINTR) {
        }
        if (r == 0) return false;
    }
    for (;;) {
        ssize_t r = read_in(keybuf + keylen, 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            if (keylen > 0) return false;  // decode what there is first
            end_of_input();
        }
        term::byte_was_echoed();  // keeps the count of what waits in the terminal
        ++keylen;
        return true;
    }
}

keys::decoded key_from_terminal() {
    term::key_mode();
    if (keylen == 0) read_key_byte(-1);
    for (;;) {
        keys::decoded k = keys::decode(keybuf, keylen, true);
        if (!k.complete && !read_key_byte(escape_wait_ms)) k = keys::decode(keybuf, keylen, false);
        if (!k.complete) continue;
        std::memmove(keybuf, keybuf + k.used, keylen - k.used);
        keylen -= k.used;
        return k;
    }
}

keys::decoded key_from_stream() {
    if (midline) {  // a key read takes the byte after the current line
        unsigned char c;
        while (peek(&c) && !is_line_end(c)) ++inpos;
        if (inpos < inlen) ++inpos;
        midline = false;
    }
    if (inpos == inlen && !fill()) end_of_input();
    for (;;) {
        keys::decoded k = keys::decode(inbuf + inpos, inlen - inpos, !at_end);
        if (!k.complete) {
            fill();
            continue;
        }
        inpos += k.used;
        return k;
    }
}

int read_key(bool* is_scan) {
    out::flush();
    *is_scan = false;
    if (pending_scan >= 0) {
        int c = pending_scan;
        pending_scan = -1;
        *is_scan = true;
        return c;
    }
    for (;;) {
        keys::decoded k = term::is_tty() ? key_from_terminal() : key_from_stream();
        if (k.count == 0) continue;  // a sequence no PC key sends
        if (k.count == 2) pending_scan = k.codes[1];
        return k.codes[0];
    }
}

}  // namespace

void set_program_name(const char* name) { program = name; }

void on_end_of_input(void (*fn)()) { end_hook = fn; }

void reset_input() {
    inpos = inlen = 0;
    at_end = false;
    midline = false;
    keylen = 0;
    pending_scan = -1;
}

int getch() {
    bool scan;
    return read_key(&scan);
}

int getche() {
    bool scan;
    int c = read_key(&scan);
    if (scan || c == 0) return c;
    if (c == 13) {
        out::raw("\r", 1);
    } else if (c == 8) {
        out::raw("\b", 1);
    } else {
        char b = static_cast<char>(c);
        out::glyphs(&b, 1);
    }
    return c;
}

int toupper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

void gets_bounded(char* buf, std::size_t size) {
    start_entry();
    std::size_t n = 0;
    unsigned char c;
    if (!peek(&c)) end_of_input();
    while (peek(&c)) {
        if (is_line_end(c)) {
            take_line_end();
            break;
        }
        unsigned char ch = take_char();
        if (n + 1 < size) buf[n++] = static_cast<char>(ch);
    }
    if (n > 0 && buf[n - 1] == '\r') --n;  // a script written with CR LF line ends
    buf[n] = '\0';
    midline = false;
}

void scanf_word(char* buf, std::size_t size) {
    start_entry();
    unsigned char c;
    for (;;) {
        if (!peek(&c)) end_of_input();
        if (!is_blank(c)) break;
        if (is_line_end(c))
            take_line_end();
        else
            take_char();
    }
    std::size_t n = 0;
    while (peek(&c) && !is_blank(c)) {
        unsigned char ch = take_char();
        if (n + 1 < size) buf[n++] = static_cast<char>(ch);
    }
    buf[n] = '\0';
    midline = true;
    // The terminal would have echoed the whole line as it was typed.
    std::size_t e = inpos;
    while (e < inlen && !is_line_end(inbuf[e])) ++e;
    echo_typed_ahead(e < inlen ? e + 1 : e);
}

void drop_pending_line() {
    if (!midline) return;
    unsigned char c;
    while (peek(&c)) {
        if (is_line_end(c)) {
            take_line_end();
            break;
        }
        take_char();
    }
    midline = false;
}

}  // namespace con
