#include "output.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "console.h"
#include "cp437.h"

namespace con {
[[noreturn]] void end_of_output();  // input.cpp: the run ends as at the end of input
}

namespace out {
namespace {

// Large enough for any screen of the programs, so that one screen goes to
// the terminal in one write.
char buffer[1 << 16];
std::size_t used = 0;
// Once standard output has failed, nothing more is tried on it.
bool gone = false;

// The cursor, followed through everything written: line entries redraw by
// position, and the terminal is never asked where it stands.
constexpr int columns = 80, rows = 25;
out::position at = {1, 1};
// Parsing state of an escape sequence being written.
enum class seq { none, escape, csi } in = seq::none;
int params[2];
int nparams = 0;
bool private_form = false;

void next_row() {
    if (at.row < rows) ++at.row;  // on the last row the screen scrolls
}

void csi_final(unsigned char f) {
    if (private_form) return;
    int n = params[0] > 0 ? params[0] : 1;
    int col = at.col > columns ? columns : at.col;
    switch (f) {
        case 'H':
        case 'f':
            at.row = n > rows ? rows : n;
            at.col = params[1] > columns ? columns : params[1] > 0 ? params[1] : 1;
            break;
        case 'C': at.col = col + n > columns ? columns : col + n; break;
        case 'D': at.col = col - n < 1 ? 1 : col - n; break;
        case 'A': at.row = at.row - n < 1 ? 1 : at.row - n; at.col = col; break;
        case 'B': at.row = at.row + n > rows ? rows : at.row + n; at.col = col; break;
        default: break;
    }
}

void follow(unsigned char c) {
    switch (in) {
        case seq::escape:
            if (c == '[') {
                in = seq::csi;
                params[0] = params[1] = 0;
                nparams = 0;
                private_form = false;
            } else {
                in = seq::none;
            }
            return;
        case seq::csi:
            if (c >= '0' && c <= '9') {
                if (nparams < 2 && params[nparams] < 1000) params[nparams] = params[nparams] * 10 + (c - '0');
            } else if (c == ';') {
                ++nparams;
            } else if (c >= 0x3c && c <= 0x3f) {
                private_form = true;
            } else if (c >= 0x40 && c <= 0x7e) {
                csi_final(c);
                in = seq::none;
            } else if (c < 0x20 || c > 0x7e) {
                in = seq::none;
            }
            return;
        case seq::none: break;
    }
    if (c == 0x1b) {
        in = seq::escape;
    } else if (c == '\n') {  // sent as CR LF
        at.col = 1;
        next_row();
    } else if (c == '\r') {
        at.col = 1;
    } else if (c == '\b') {
        if (at.col > 1) at.col = at.col > columns ? columns - 1 : at.col - 1;
    } else if (c >= 0x20 && (c < 0x80 || c >= 0xc0) && c != 0x7f) {  // a character's first byte
        if (at.col > columns) {
            at.col = 1;
            next_row();
        }
        ++at.col;
    }
}

void room(std::size_t n) {
    if (used + n > sizeof buffer) flush();
}

void put(const char* s, std::size_t n) {
    room(n);
    std::memcpy(buffer + used, s, n);
    used += n;
    for (std::size_t i = 0; i < n; ++i) follow(static_cast<unsigned char>(s[i]));
}

void glyph(unsigned char c) {
    char u[3];
    put(u, cp437::glyph_utf8(c, u));
}

// Length of the control sequence at s (ESC [ parameters final), 0 if none.
std::size_t csi_length(const char* s, std::size_t n) {
    if (n < 3 || s[1] != '[') return 0;
    std::size_t i = 2;
    while (i < n && s[i] >= 0x20 && s[i] <= 0x3f) ++i;
    if (i < n && s[i] >= 0x40 && s[i] <= 0x7e) return i + 1;
    return 0;
}

}  // namespace

void raw(const char* s, std::size_t n) { put(s, n); }

void glyphs(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7f)
            put(s + i, 1);
        else
            glyph(c);
    }
}

void own(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\n' || (c >= 0x20 && c < 0x7f)) {
            put(s + i, 1);
        } else if (std::size_t len = c == 0x1b ? csi_length(s + i, n - i) : 0) {
            put(s + i, len);
            i += len - 1;
        } else {
            glyph(c);
        }
    }
}

position cursor() { return at; }

void move_to(int col, int row) {
    char seq[16];
    int n = std::snprintf(seq, sizeof seq, "\033[%d;%dH", row, col);
    put(seq, static_cast<std::size_t>(n));
}

void bell() { put("\a", 1); }

void flush() {
    std::size_t done = 0;
    while (!gone && done < used) {
        ssize_t w = ::write(STDOUT_FILENO, buffer + done, used - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EAGAIN) {  // standard output left non-blocking: wait for room
            pollfd p = {STDOUT_FILENO, POLLOUT, 0};
            poll(&p, 1, -1);
            continue;
        }
        if (w <= 0) {
            // A reader gone with SIGPIPE ignored, a terminal hung up, a file
            // that is full: nobody sees the screens any more, and a run that
            // went on would wait for keys typed blind.
            gone = true;
            used = 0;
            con::end_of_output();
        }
        done += static_cast<std::size_t>(w);
    }
    used = 0;
}

}  // namespace out

namespace con {

void flush() { out::flush(); }

void clrscr() {
    static const char seq[] = "\033[H\033[2J";
    out::raw(seq, sizeof seq - 1);
}

void gotoxy(int x, int y) {
    if (x < 1 || x > 80 || y < 1 || y > 25) return;
    char seq[16];
    int n = std::snprintf(seq, sizeof seq, "\033[%d;%dH", y, x);
    out::raw(seq, static_cast<std::size_t>(n));
}

void printf(const char* fmt, ...) {
    // The format and its numbers are the program's own text; they are
    // gathered so that a sequence such as "\033[%dC" stays whole.
    char own[512];
    std::size_t n = 0;
    auto emit_own = [&] {
        out::own(own, n);
        n = 0;
    };
    auto add = [&](const char* s, std::size_t len) {
        if (n + len > sizeof own) emit_own();
        std::memcpy(own + n, s, len);
        n += len;
    };
    va_list ap;
    va_start(ap, fmt);
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%' || p[1] == '\0') {
            add(p, 1);
            continue;
        }
        char conv = *++p;
        if (conv == 's') {
            const char* s = va_arg(ap, const char*);
            emit_own();
            out::glyphs(s, std::strlen(s));
        } else if (conv == 'd') {
            char num[16];
            int len = std::snprintf(num, sizeof num, "%d", va_arg(ap, int));
            add(num, static_cast<std::size_t>(len));
        } else if (conv == '%') {
            add("%", 1);
        } else {
            add(p - 1, 2);  // not a conversion of ours: shown as written
        }
    }
    va_end(ap);
    emit_own();
}

void cputs(const char* s) { out::own(s, std::strlen(s)); }

void puts(const char* s) {
    out::own(s, std::strlen(s));
    out::raw("\n", 1);
}

}  // namespace con
