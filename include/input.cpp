// Keyboard and standard input. On a terminal every read is in the same
// non-canonical, unechoed mode: key reads take one key at a time, and line
// and word entries are typed into a field that the layer edits and shows
// itself, at the entry's own prompt, when the entry takes the keys. From a
// pipe or a file the same reads take the one stream in order, and an entry
// shows its line as if it had been typed.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "console.h"
#include "cp437.h"
#include "keydecode.h"
#include "lineedit.h"
#include "output.h"
#include "terminal.h"

namespace con {
namespace {

const char* program = "gridpin";

// Standard input from a pipe or a file, read but not yet taken.
unsigned char inbuf[4096];
std::size_t inpos = 0, inlen = 0;
bool at_end = false;
// A carriage return that ended a read: dropped if a line feed comes next.
bool held_cr = false;

// The current line of an entry and how much of it has been taken; the rest,
// line end included, is pending while `midline` holds.
unsigned char line[edit::most];
std::size_t line_len = 0, line_pos = 0;
bool midline = false;

// Bytes read from the terminal but not yet taken, by key reads and entries alike.
unsigned char keybuf[4096];
std::size_t keylen = 0;
// The scan code that follows the 0 of an extended key.
int pending_scan = -1;

// How long a lone Escape waits for the rest of a key sequence.
constexpr int escape_wait_ms = 50;

void (*end_hook)() = nullptr;

// what: "input" or "output", the side that has gone.
[[noreturn]] void ended(const char* what) {
    // A hang-up now is this same ending: its handler must not say so too.
    sigset_t hangup;
    sigemptyset(&hangup);
    sigaddset(&hangup, SIGHUP);
    sigprocmask(SIG_BLOCK, &hangup, nullptr);
    term::restore();  // pending output first
    if (end_hook) end_hook();  // it does not return; if it did, the ending below still holds
    std::fprintf(stderr, "%s: end of %s\n", program, what);
    std::exit(2);
}

[[noreturn]] void end_of_input() { ended("input"); }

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

// A code page 437 character an entry may hold: the control bytes edit or
// are ignored, and a typed glyph that the code page keeps at a control
// byte's place (U+2302 at 0x7f) is stored as one it has no glyph for.
unsigned char storable(char32_t cp) {
    unsigned char c = cp437::from_unicode(cp);
    return c < 0x20 || c == 0x7f ? '?' : c;
}

bool is_control(unsigned char b) { return b < 0x20 || b == 0x7f; }

// --- the stream -------------------------------------------------------------

// Reads more of the stream into inbuf; false at its end. A CR before a LF is
// dropped, so that a script written with CR LF line ends reads as one with LF.
bool fill_from_stream() {
    if (at_end) return false;
    if (inpos == inlen) {
        inpos = inlen = 0;
    } else if (inpos > 0) {
        std::memmove(inbuf, inbuf + inpos, inlen - inpos);
        inlen -= inpos;
        inpos = 0;
    }
    for (;;) {
        std::size_t room = sizeof inbuf - inlen - 1;  // one left for a held CR
        ssize_t r = read_in(inbuf + inlen, room);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            at_end = true;
            if (!held_cr) return false;
            held_cr = false;
            inbuf[inlen++] = '\r';
            return true;
        }
        std::size_t from = inlen, n = static_cast<std::size_t>(r);
        if (held_cr) {
            held_cr = false;
            if (inbuf[from] != '\n') {
                std::memmove(inbuf + from + 1, inbuf + from, n);
                inbuf[from] = '\r';
                ++n;
            }
        }
        std::size_t w = from;
        for (std::size_t i = from; i < from + n; ++i) {
            if (inbuf[i] == '\r' && i + 1 < from + n && inbuf[i + 1] == '\n') continue;
            inbuf[w++] = inbuf[i];
        }
        if (w > from && inbuf[w - 1] == '\r') {
            held_cr = true;
            --w;
        }
        inlen = w;
        if (inlen > inpos) return true;
    }
}

bool has_word(const edit::line& l) {
    for (std::size_t i = 0; i < l.len; ++i)
        if (l.text[i] != ' ') return true;
    return false;
}

// The next line of the stream into the field, shown as typing it would show
// it: a line feed ends it, a tab is a blank, other control bytes are ignored. A word entry's
// line without a word goes on into the next, as a typed Enter would not
// end it. False at the end of input with nothing to take.
bool stream_line(edit::line& l, bool word) {
    for (;;) {
        if (inpos == inlen && !fill_from_stream()) return word ? has_word(l) : l.len > 0;
        unsigned char b = inbuf[inpos];
        if (b == '\n') {
            ++inpos;
            if (word && !has_word(l)) continue;
            return true;
        }
        if (b == '\t' || b == '\v' || b == '\f') {  // blanks between a script's words, as ever
            ++inpos;
            edit::insert(l, ' ');
            continue;
        }
        if (is_control(b)) {
            ++inpos;
            continue;
        }
        char32_t cp;
        std::size_t len = cp437::decode_utf8(inbuf + inpos, inlen - inpos, &cp);
        if (len == 0 && fill_from_stream()) continue;  // the rest of the character is still to come
        if (len == 0) {  // a character cut off by the end of input
            len = inlen - inpos;
            cp = 0xFFFD;
        }
        inpos += len;
        edit::insert(l, storable(cp));
    }
}

// --- the terminal -------------------------------------------------------------

// Reads what the terminal has for us into keybuf, waiting at most wait_ms
// when not negative. False when nothing came in that time; the end of input
// when the terminal is gone.
bool read_terminal(int wait_ms) {
    if (keylen == sizeof keybuf) return false;
    out::flush();  // what was typed so far is on the screen before any wait
    if (wait_ms >= 0) {
        pollfd p = {STDIN_FILENO, POLLIN, 0};
        int r;
        while ((r = poll(&p, 1, wait_ms)) < 0 && errno == EINTR) {
        }
        if (r == 0) return false;
    }
    for (;;) {
        ssize_t r = read_in(keybuf + keylen, sizeof keybuf - keylen);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {  // end of file, or the terminal hung up (EIO)
            if (keylen > 0) return false;  // decode what there is first
            end_of_input();
        }
        keylen += static_cast<std::size_t>(r);
        return true;
    }
}

// The next key the terminal sends, as bytes keybuf[0, used) and their codes.
keys::decoded next_key() {
    if (keylen == 0) read_terminal(-1);
    for (;;) {
        keys::decoded k = keys::decode(keybuf, keylen, true);
        if (!k.complete && !read_terminal(escape_wait_ms)) k = keys::decode(keybuf, keylen, false);
        if (k.complete) return k;
    }
}

void take_key(const keys::decoded& k) {
    std::memmove(keybuf, keybuf + k.used, keylen - k.used);
    keylen -= k.used;
}

// One key typed into the field. True when it ends the line.
bool typed(edit::line& l, const keys::decoded& k, unsigned char first, bool word) {
    if (k.count == 2) {
        switch (k.codes[1]) {
            case keys::Left: edit::left(l); break;
            case keys::Right: edit::right(l); break;
            case keys::Home: edit::home(l); break;
            case keys::End: edit::end(l); break;
            case keys::Del: edit::erase_at(l); break;
            default: break;  // no other key has a meaning in a line
        }
        return false;
    }
    if (k.count == 0) return false;
    if (first == 0x1b && k.codes[0] == 13) first = '\r';  // the keypad's Enter
    switch (first) {
        case '\r':
        case '\n': return !word || has_word(l);  // a word entry waits for its word
        case 0x7f:
        case '\b': edit::erase_before(l); return false;
        case 0x15: edit::erase_all(l); return false;  // Ctrl-U
        case 0x17: edit::erase_word(l); return false;  // Ctrl-W
        case 0x04:  // Ctrl-D: the end of input, typed
            if (l.len == 0) end_of_input();
            return false;
        case '\t':  // a blank between words, as a script's tab is
            edit::insert(l, ' ');
            return false;
        default: break;
    }
    if (is_control(first)) return false;
    if (first < 0x80) {
        edit::insert(l, first);
    } else {
        char32_t cp;
        if (cp437::decode_utf8(keybuf, k.used, &cp) != k.used) cp = 0xFFFD;
        edit::insert(l, storable(cp));
    }
    return false;
}

void terminal_line(edit::line& l, bool word) {
    for (;;) {
        keys::decoded k = next_key();
        unsigned char first = keybuf[0];
        bool ends = typed(l, k, first, word);
        take_key(k);
        if (ends) return;
    }
}

// --- entries -------------------------------------------------------------------

// A new line typed (or read) into a field of width characters at the cursor;
// Enter leaves the cursor in column 1 of the next row.
void new_line(std::size_t width, bool word) {
    edit::line l;
    edit::start(l, width);
    if (term::is_tty())
        terminal_line(l, word);
    else if (!stream_line(l, word))
        end_of_input();
    edit::finish(l);
    std::memcpy(line, l.text, l.len);
    line_len = l.len;
    line_pos = 0;
    midline = true;
}

// Entries are stdin reads; a scan code still owed to a key read is dropped.
void start_entry() {
    out::flush();
    pending_scan = -1;
}

std::size_t field_of(std::size_t size, std::size_t width) {
    std::size_t n = size > 0 ? size - 1 : 0;
    return width < n ? width : n;
}

// --- keys ----------------------------------------------------------------------

keys::decoded key_from_terminal() {
    keys::decoded k = next_key();
    take_key(k);
    return k;
}

keys::decoded key_from_stream() {
    midline = false;  // a key read takes the byte after the current line
    if (inpos == inlen && !fill_from_stream()) end_of_input();
    for (;;) {
        keys::decoded k = keys::decode(inbuf + inpos, inlen - inpos, !at_end);
        if (!k.complete) {
            if (!fill_from_stream()) k = keys::decode(inbuf + inpos, inlen - inpos, false);
            if (!k.complete) continue;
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

[[noreturn]] void end_of_output() {
    // A terminal that hangs up takes both sides at once: whichever the
    // program meets first, it is the end of input, as the hang-up says.
    ended(term::hung_up() ? "input" : "output");
}

void on_end_of_input(void (*fn)()) { end_hook = fn; }

void reset_input() {
    inpos = inlen = 0;
    at_end = false;
    held_cr = false;
    line_len = line_pos = 0;
    midline = false;
    keylen = 0;
    pending_scan = -1;
}

int getch() {
    bool scan;
    return read_key(&scan);
}

int getch_whole() {
    pending_scan = -1;
    bool scan;
    int c = read_key(&scan);
    pending_scan = -1;
    return c;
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

void gets_bounded(char* buf, std::size_t size, std::size_t width) {
    start_entry();
    if (!midline) new_line(field_of(size, width), false);
    std::size_t n = line_len - line_pos;
    if (n > field_of(size, size)) n = field_of(size, size);
    std::memcpy(buf, line + line_pos, n);
    buf[n] = '\0';
    midline = false;
}

void scanf_word(char* buf, std::size_t size, std::size_t width) {
    start_entry();
    for (;;) {
        if (midline) {
            while (line_pos < line_len && line[line_pos] == ' ') ++line_pos;
            if (line_pos < line_len) break;
            midline = false;  // its line end is skipped too
        }
        new_line(field_of(size, width), true);
    }
    std::size_t n = 0;
    for (; line_pos < line_len && line[line_pos] != ' '; ++line_pos)
        if (n + 1 < size) buf[n++] = static_cast<char>(line[line_pos]);
    buf[n] = '\0';
}

void drop_pending_line() { midline = false; }

}  // namespace con
