#include "printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "safefile.h"

namespace con {
namespace {

int printer = -1;     // where the pieces of the current printout go
int outcome = -1;     // the spooler's word on the job; -1 for a file or a device
bool tried = false;   // a printer that could not be reached is not tried again within a job
bool lost = false;    // a piece of the printout was not taken whole

// How long the end of a printout waits for the spooler's word. One still
// at work by then has taken the job; only one that says no has refused it.
constexpr long spooler_wait_ms = 2000;
constexpr unsigned char job_taken = 0, job_refused = 1;

// The watcher is a copy of the program: the handlers that give the user's
// terminal back are not for it.
void default_handlers() {
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction old = {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN && old.sa_handler != SIG_DFL)
            signal(sig, SIG_DFL);
    }
}

// Runs in the watcher, a grandchild that nothing here waits for: it starts
// the spooler on the job's pipe, off the user's terminal and session, and
// sends one byte when the spooler ends, taken or refused.
[[noreturn]] void watch_spooler(int job, int word) {
    default_handlers();
    // A SIGCHLD ignored by whatever started the program would have the
    // spooler reaped unseen, and its refusal with it.
    signal(SIGCHLD, SIG_DFL);
    setsid();  // keeps the spooler's messages and signals off the user's terminal
    int quiet = open("/dev/null", O_RDWR);
    if (quiet < 0 || dup2(job, 0) < 0 || dup2(quiet, 1) < 0 || dup2(quiet, 2) < 0 || dup2(word, 3) < 0) _exit(1);
    close_range(4, ~0U, 0);  // the program's own files, and the job's writing end, are not theirs
    unsigned char said = job_refused;
    pid_t spooler = fork();
    if (spooler == 0) {
        close(3);
        execlp("lp", "lp", "-s", "-o", "raw", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(0);
    if (spooler > 0) {
        int st = 0;
        pid_t got;
        while ((got = waitpid(spooler, &st, 0)) < 0 && errno == EINTR) {
        }
        if (got == spooler && WIFEXITED(st) && WEXITSTATUS(st) == 0) said = job_taken;
    }
    signal(SIGPIPE, SIG_IGN);  // the program may have stopped listening
    (void)!write(3, &said, 1);
    _exit(0);
}

// The writing end of a pipe to a new spooler, and in *word the reading end
// of its outcome; -1 when none could be started.
int start_spooler(int* word) {
    int job[2], said[2];
    if (pipe2(job, O_CLOEXEC) != 0) return -1;
    if (pipe2(said, O_CLOEXEC) != 0) {
        close(job[0]);
        close(job[1]);
        return -1;
    }
    pid_t child = fork();
    if (child == 0) {
        // Twice removed, so that the program never has a child to wait for.
        pid_t watcher = fork();
        if (watcher == 0) watch_spooler(job[0], said[1]);
        _exit(watcher < 0 ? 1 : 0);
    }
    close(job[0]);
    close(said[1]);
    if (child < 0) {
        close(job[1]);
        close(said[0]);
        return -1;
    }
    int st;
    while (waitpid(child, &st, 0) < 0 && errno == EINTR) {
    }
    // A spooler that is slow or gone must never hold the screen.
    fcntl(job[1], F_SETFL, O_NONBLOCK);
    *word = said[0];
    return job[1];
}

long elapsed_ms(const timespec& since) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000;
}

// Whether the spooler took the job: it said so, or it is still at work on
// it once the wait is over. A watcher that ended without a word (it could
// not start the spooler) is a refusal.
bool spooler_took_it() {
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        long left = spooler_wait_ms - elapsed_ms(start);
        if (left <= 0) return true;
        pollfd p = {outcome, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) return true;
        unsigned char said;
        ssize_t n = read(outcome, &said, 1);
        if (n < 0 && errno == EINTR) continue;
        return n == 1 && said == job_taken;
    }
}

int open_printer() {
    const char* dest = std::getenv("GRIDPIN_PRINTER");
    if (!dest || !*dest) return start_spooler(&outcome);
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
        if (w <= 0) {  // full, not ready or not there: the rest is lost, as on paper
            lost = true;
            break;
        }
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
    bool taken = !tried || (printer >= 0 && !lost);
    if (printer >= 0) close(printer);  // the spooler's end of the job
    if (outcome >= 0) {
        taken = spooler_took_it() && taken;
        close(outcome);
    }
    printer = outcome = -1;
    tried = lost = false;
    return taken;
}

}  // namespace con
