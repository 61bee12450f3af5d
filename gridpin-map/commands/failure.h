#pragma once
// How a command gives up: the exit status, the file it was working on and the
// problem in words; main prints "gridpin-map: FILE: problem".
#include <stdexcept>
#include <string>

namespace gpmap {

inline constexpr int status_ok = 0;
inline constexpr int status_bad_data = 1;  // a failed check, bad input, an output refused
inline constexpr int status_usage = 2;     // the command line or make's entries

struct failure : std::runtime_error {
    failure(int status, std::string file, const std::string& problem)
        : std::runtime_error(problem), status(status), file(std::move(file)) {}
    int status;
    std::string file;
};

// "gridpin-map: FILE: problem" on standard error, the file name and any
// outside text in it made safe for a terminal.
void report(const failure& f);
// "gridpin-map: FILE: line N: warning: problem".
void warn(const std::string& file, long line, const std::string& problem);

// Reads the next input through read(); should the input fail, what the
// writer holds goes out first: output up to the first bad line.
template <class Writer, class Read>
bool next_or_flush(Writer& writer, Read read) {
    try {
        return read();
    } catch (const failure&) {
        writer.flush();
        throw;
    }
}

// The map arithmetic reports a floating-point fault through a hook that must
// not return; here it throws this, so that a damaged map or an absurd entry
// becomes an error message instead of the end of the program.
struct fp_fault : std::runtime_error {
    explicit fp_fault(const char* kind) : std::runtime_error(kind) {}
};

// Installs the throwing hook; every command runs with it.
void catch_fp_faults();

}  // namespace gpmap
