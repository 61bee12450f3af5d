#include "printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "safefile.h"

namespace con {
namespace {

int printer = -1;     // where the pieces of the current printout go
bool tried = false;   // a printer that could not be reached is not tried again within a job

// Starts the spooler on the reading end of a pipe. It is started twice
// removed, so that nothing here ever waits for it; a second pipe, closed by
// a successful exec, tells a spooler that started from one that could not
// (a failed exec writes its error there), without waiting for the job.
int start_spooler() {
    int p[2], status[2];
    if (pipe2(p, O_CLOEXEC) != 0) return -1;
    if (pipe2(status, O_CLOEXEC) != 0) {
        close(p[0]);
        close(p[1]);
        return -1;
    }
    pid_t child = fork();
    if (child == 0) {
        pid_t spooler = fork();
        if (spooler < 0) {
            int e = errno;
            (void)!write(status[1], &e, sizeof e);
        } else if (spooler == 0) {
            int quiet = open("/dev/null", O_RDWR);
            dup2(p[0], 0);
            dup2(quiet, 1);
            dup2(quiet, 2);
            setsid();  // keeps the spooler's messages and signals off the user's terminal
            execlp("lp", "lp", "-s", "-o", "raw", static_cast<char*>(nullptr));
            int e = errno;
            (void)!write(status[1], &e, sizeof e);
            _exit(127);
        }
        _exit(0);
    }
    close(p[0]);
    close(status[1]);
    if (child > 0) {
        int st;
        while (waitpid(child, &st, 0) < 0 && errno == EINTR) {
        }
    }
    int failure = 0;
    ssize_t got;
    while ((got = read(status[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    close(status[0]);
    // Nothing read: the spooler runs. A failed fork gives nothing either,
    // and no spooler.
    if (child < 0 || got != 0) {
        close(p[1]);
        return -1;
    }
    // A spooler that is slow or gone must never hold the screen.
    fcntl(p[1], F_SETFL, O_NONBLOCK);
    return p[1];
}

int open_printer() {
    const char* dest = std::getenv("GRIDPIN_PRINTER");
    if (!dest || !*dest) return start_spooler();
    int fd = open_for_append(dest);
    // A printer that is slow to take a piece loses it, as paper would.
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

void send(const char* p, std::size_t n) {
    // A reader that has gone away must not end the program.
    struct sigaction ignore = {}, old;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    while (n > 0) {
        ssize_t w = write(printer, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;  // not ready or not there: the piece is lost, as on paper
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    sigaction(SIGPIPE, &old, nullptr);
}

}  // namespace

void prnprintf(const char* fmt, ...) {
    if (printer < 0 && !tried) {
        tried = true;
        printer = open_printer();
    }
    if (printer < 0) return;
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (n > 0) send(text, static_cast<std::size_t>(n) < sizeof text ? static_cast<std::size_t>(n) : sizeof text - 1);
}

bool prnend() {
    bool handed_over = printer >= 0 || !tried;
    if (printer >= 0) close(printer);
    printer = -1;
    tried = false;
    return handed_over;
}

}  // namespace con
