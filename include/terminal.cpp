#include "terminal.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "output.h"

namespace term {
namespace {

bool tty = false;
const char* program_name = "gridpin";
termios saved;        // the user's modes, taken once before any change
termios key_modes;
// Whether the program's mode is set, so that a return from Ctrl-Z sets it again.
volatile sig_atomic_t ours = 0;
// Standard input's file flags as the user left them, when they held
// O_NONBLOCK and had to be changed; -1 otherwise.
volatile sig_atomic_t user_flags = -1;
// Whether the program hides the cursor now, and whether it ever did: at the
// end it is shown again even if a "show" still waits in the output buffer.
volatile sig_atomic_t cursor_hidden = 0;
volatile sig_atomic_t cursor_was_hidden = 0;

// Everything here is safe in a signal handler.
void write_out(const char* s, std::size_t n) {
    while (n > 0) {
        ssize_t w = write(STDOUT_FILENO, s, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        s += w;
        n -= static_cast<std::size_t>(w);
    }
}

constexpr char show_seq[] = "\033[?25h";

void show_cursor() { write_out(show_seq, sizeof show_seq - 1); }

void hide_cursor() {
    static const char seq[] = "\033[?25l";
    write_out(seq, sizeof seq - 1);
}

void blocking_input() {
    if (user_flags >= 0) fcntl(STDIN_FILENO, F_SETFL, user_flags & ~O_NONBLOCK);
}


// TCSANOW keeps what the user typed ahead; a flush would throw it away.
void apply(const termios& t) { tcsetattr(STDIN_FILENO, TCSANOW, &t); }

// The terminal itself has gone (its window closed, the line dropped), as
// against a hang-up signal sent by someone while it is still there. A pipe
// whose writer has finished shows the same hang-up, but that is only the
// end of a script, not a terminal gone.
bool terminal_gone() {
    pollfd p = {STDIN_FILENO, POLLIN, 0};
    return tty && poll(&p, 1, 0) > 0 && (p.revents & POLLHUP);
}

void user_file_flags() {
    if (user_flags >= 0) fcntl(STDIN_FILENO, F_SETFL, user_flags);
}

// show: whether the cursor must be shown.
void give_back(bool show) {
    int saved_errno = errno;
    if (show) show_cursor();
    user_file_flags();
    if (tty) apply(saved);
    errno = saved_errno;
}

// Whether a signal's default action ends the program; all others are
// ignored, stop it or continue it. The real-time signals end it, and their
// numbers are known only at run time.
bool ends_by_default(int sig) {
    switch (sig) {
        case SIGCHLD:
        case SIGCONT:
        case SIGSTOP:
        case SIGTSTP:
        case SIGTTIN:
        case SIGTTOU:
        case SIGURG:
        case SIGWINCH: return false;
        default: return true;
    }
}

void on_fatal_signal(int sig) {
    if (sig == SIGHUP && terminal_gone()) {
        // The same ending as any other end of input. Nothing can be shown
        // any more, but the description outlives this program.
        user_file_flags();
        static const char msg[] = ": end of input\n";
        (void)!write(STDERR_FILENO, program_name, std::strlen(program_name));
        (void)!write(STDERR_FILENO, msg, sizeof msg - 1);
        _exit(2);
    }
    give_back(cursor_was_hidden);
    // The signal stays blocked until the handler returns; then the default
    // action ends the program, with a core dump where it makes one.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void on_stop(int) {
    give_back(cursor_hidden);
    int saved_errno = errno;
    std::raise(SIGSTOP);  // a raised SIGTSTP would be dropped in an orphaned group
    blocking_input();
    if (tty && ours) apply(key_modes);
    if (cursor_hidden) hide_cursor();
    errno = saved_errno;
}

void handle(int sig, void (*fn)(int)) {
    struct sigaction sa = {};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

}  // namespace

void init(const char* name) {
    program_name = name;
    // A file-size limit makes a write fail rather than end the program in
    // the middle of a record.
    std::signal(SIGXFSZ, SIG_IGN);
    // A program before this one may have left standard input non-blocking;
    // reads here wait for the user.
    int flags = fcntl(STDIN_FILENO, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK)) {
        user_flags = flags;
        blocking_input();
    }
    tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    // SIGKILL cannot be caught, and SIGXFSZ stays ignored.
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig == SIGKILL || sig == SIGXFSZ || !ends_by_default(sig)) continue;
        // One the user's shell made the program ignore stays ignored; the
        // few the C library keeps for itself cannot be looked at.
        struct sigaction old = {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        handle(sig, on_fatal_signal);
    }
    if (!tty) return;
    // Output post-processing stays as the user has it, so that
    // "\n" keeps arriving as CR LF.
    key_modes = saved;
    key_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    key_modes.c_lflag |= ISIG;
    key_modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    key_modes.c_cc[VMIN] = 1;
    key_modes.c_cc[VTIME] = 0;
    handle(SIGTSTP, on_stop);
    // From here on keys typed ahead wait unechoed, and show when the entry
    // that takes them does, at its prompt.
    ours = 1;
    apply(key_modes);
}

bool is_tty() { return tty; }

bool hung_up() { return terminal_gone(); }

void note_cursor_hidden(bool hidden) {
    cursor_hidden = hidden;
    if (hidden) cursor_was_hidden = 1;
}

void restore() {
    // The cursor goes out with the last screen, in its one write; a signal
    // before the flags are cleared only shows it once more.
    if (cursor_was_hidden) out::raw(show_seq, sizeof show_seq - 1);
    out::flush();
    cursor_hidden = 0;
    cursor_was_hidden = 0;
    ours = 0;
    give_back(false);
    user_flags = -1;
}

}  // namespace term
