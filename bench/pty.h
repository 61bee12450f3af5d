#pragma once
// A bare pseudo-terminal driver for timing: no terminal emulator in the way,
// so what is measured is the program's answer and not the harness.
#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

double now_ms();  // CLOCK_MONOTONIC

struct child {
    int master = -1;
    int slave_fd = -1;
    pid_t pid = -1;
    double exec_ms = 0;      // when the child was about to exec, on now_ms()'s clock
    std::string out;         // everything read from the terminal so far
    std::size_t mark = 0;    // where the answer to the last send() begins
    int status = -1;
    rusage usage{};

    // Starts argv on an 80x25 terminal in cwd with env added to ours.
    child(const std::vector<std::string>& argv, const std::string& cwd,
          const std::vector<std::string>& env);
    ~child();
    child(const child&) = delete;
    child& operator=(const child&) = delete;

    void send(const std::string& bytes);
    // Reads until the output since the mark ends with tail; the time it
    // arrived, or a negative value on timeout or end of output.
    double until_tail(const std::string& tail, double timeout_ms = 10000);
    // Reads until the output since the mark holds text anywhere.
    bool until_text(const std::string& text, double timeout_ms = 10000);
    // Reads until the output since the mark is n bytes long.
    double until_count(std::size_t n, double timeout_ms = 10000);
    // Reads until nothing more arrives for quiet_ms.
    void drain(double quiet_ms);
    std::string since_mark() const { return out.substr(mark); }
    void set_mark() { mark = out.size(); }
    int wait_exit(double timeout_ms = 20000);  // wait status, -1 on timeout
    void kill_now();

private:
    bool read_some(double deadline_ms);
};

struct stats {
    double median, p99, mean, min;
};
stats summarise(std::vector<double> v);

std::string env_or(const char* name, const std::string& fallback);

}  // namespace bench
