#include "window.h"

#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "console.h"
#include "output.h"
#include "terminal.h"

namespace win {
namespace {

// The screens use 80 columns; 24 rows is the usual terminal's, and what the
// last row would add only scrolls.
constexpr int need_cols = 80;
constexpr int need_rows = 24;

void on_resize(int) {}  // only to wake the wait below

bool window_size(winsize& ws) {
    // A terminal that does not know its size is taken as it is.
    return ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0;
}

bool fits(const winsize& ws) { return ws.ws_col >= need_cols && ws.ws_row >= need_rows; }

void tell(const char* program_name, const winsize& ws) {
    char line[160];
    int n = std::snprintf(line, sizeof line, "%s needs a window of %dx%d, this is %dx%d: resize it or press a key.\n",
                          program_name, need_cols, need_rows, ws.ws_col, ws.ws_row);
    if (n > static_cast<int>(sizeof line) - 1) n = static_cast<int>(sizeof line) - 1;
    out::raw(line, static_cast<std::size_t>(n));
    out::flush();
}

}  // namespace

void make_room(const char* program_name) {
    winsize ws;
    if (!term::is_tty() || !isatty(STDOUT_FILENO) || !window_size(ws) || fits(ws)) return;
    // SIGWINCH is let in only while waiting, so that a resize between a look
    // at the size and the wait cannot be missed.
    sigset_t winch, before, waiting;
    sigemptyset(&winch);
    sigaddset(&winch, SIGWINCH);
    sigprocmask(SIG_BLOCK, &winch, &before);
    waiting = before;
    sigdelset(&waiting, SIGWINCH);
    struct sigaction sa = {}, old = {};
    sa.sa_handler = on_resize;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, &old);
    winsize told = {};
    while (window_size(ws) && !fits(ws)) {
        if (ws.ws_col != told.ws_col || ws.ws_row != told.ws_row) {
            tell(program_name, ws);
            told = ws;
        }
        pollfd p = {STDIN_FILENO, POLLIN, 0};
        if (ppoll(&p, 1, nullptr, &waiting) > 0) {
            con::getch_whole();
            break;
        }
    }
    sigaction(SIGWINCH, &old, nullptr);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace win
