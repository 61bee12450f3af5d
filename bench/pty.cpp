#include "pty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

extern char** environ;

namespace bench {

double now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

std::string env_or(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

child::child(const std::vector<std::string>& argv, const std::string& cwd,
             const std::vector<std::string>& env) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    winsize ws = {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ioctl(master, TIOCSWINSZ, &ws);
    std::string slave = ptsname(master);
    // Held open here as well: when the program ends, what it wrote stays
    // readable instead of going with the last slave descriptor.
    slave_fd = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);

    // Everything the child needs is made before fork, so that the time from
    // its note to its exec is only the exec.
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) envs.emplace_back(*e);
    for (const auto& e : env) {
        std::string name = e.substr(0, e.find('='));
        std::erase_if(envs, [&](const std::string& x) { return x.compare(0, name.size() + 1, name + "=") == 0; });
        envs.push_back(e);
    }
    std::vector<char*> cargv, cenv;
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    for (auto& e : envs) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    int note[2];
    if (pipe2(note, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        setsid();
        int s = open(slave.c_str(), O_RDWR);
        if (s < 0) _exit(126);
        ioctl(s, TIOCSCTTY, 0);
        dup2(s, 0);
        dup2(s, 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        if (s > 2) close(s);
        if (null > 2) close(null);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        double t = now_ms();
        (void)!write(note[1], &t, sizeof t);
        execve(cargv[0], cargv.data(), cenv.data());
        _exit(127);
    }
    close(note[1]);
    if (read(note[0], &exec_ms, sizeof exec_ms) != sizeof exec_ms) exec_ms = now_ms();
    close(note[0]);
}

child::~child() {
    if (pid > 0 && status == -1) kill_now();
    if (master >= 0) close(master);
    if (slave_fd >= 0) close(slave_fd);
}

void child::kill_now() {
    if (pid <= 0 || status != -1) return;
    ::kill(pid, SIGKILL);
    wait4(pid, &status, 0, &usage);
    // libfaketime removes these at a normal exit only; they are named by
    // this very pid, so nobody else's go.
    for (const char* f : {"/dev/shm/faketime_shm_", "/dev/shm/sem.faketime_sem_"})
        unlink((f + std::to_string(pid)).c_str());
}

void child::send(const std::string& bytes) {
    mark = out.size();
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = write(master, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) throw std::runtime_error("terminal write failed");
        done += static_cast<std::size_t>(w);
    }
}

bool child::read_some(double deadline_ms) {
    for (;;) {
        double left = deadline_ms - now_ms();
        if (left <= 0) return false;
        pollfd p = {master, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left) + 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char buf[65536];
        ssize_t n = read(master, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // EIO: the program has gone
        out.append(buf, static_cast<std::size_t>(n));
        return true;
    }
}

double child::until_tail(const std::string& tail, double timeout_ms) {
    double deadline = now_ms() + timeout_ms;
    for (;;) {
        std::size_t have = out.size() - mark;
        if (have >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0)
            return now_ms();
        if (!read_some(deadline)) return -1;
    }
}

bool child::until_text(const std::string& text, double timeout_ms) {
    double deadline = now_ms() + timeout_ms;
    for (;;) {
        if (out.find(text, mark) != std::string::npos) return true;
        if (!read_some(deadline)) return false;
    }
}

double child::until_count(std::size_t n, double timeout_ms) {
    double deadline = now_ms() + timeout_ms;
    for (;;) {
        if (out.size() - mark >= n) return now_ms();
        if (!read_some(deadline)) return -1;
    }
}

void child::drain(double quiet_ms) {
    while (read_some(now_ms() + quiet_ms)) {
    }
}

int child::wait_exit(double timeout_ms) {
    if (status != -1) return status;
    double deadline = now_ms() + timeout_ms;
    for (;;) {
        pid_t r = wait4(pid, &status, WNOHANG, &usage);
        if (r == pid) return status;
        status = -1;
        if (now_ms() > deadline) return -1;
        // Keeps the terminal from filling up while the program ends.
        if (!read_some(now_ms() + 5)) usleep(1000);
    }
}

stats summarise(std::vector<double> v) {
    if (v.empty()) return {0, 0, 0, 0};
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1) + 0.5))]; };
    double sum = 0;
    for (double x : v) sum += x;
    return {at(0.5), at(0.99), sum / v.size(), v.front()};
}

}  // namespace bench
