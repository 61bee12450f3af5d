#pragma once
// An input named on the command line: a file, or "-" for standard input.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "failure.h"

namespace gpmap {

struct input_file {
    int fd;
    std::string name;
    explicit input_file(const std::string& path) {
        if (path == "-") {
            fd = 0;
            name = "standard input";
            return;
        }
        name = path;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw failure(status_bad_data, path, std::string("cannot open: ") + std::strerror(errno));
    }
    ~input_file() {
        if (fd > 0) ::close(fd);
    }
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;
};

}  // namespace gpmap
