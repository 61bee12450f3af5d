#pragma once
// An input named on the command line: a file, or standard input as "-".
#include <string>

namespace gpmap {

struct input_file {
    int fd;
    std::string name;  // how messages refer to it: the path, or "standard input"
    // Throws failure (status 1) when the file cannot be opened.
    explicit input_file(const std::string& path);
    ~input_file();
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;
};

}  // namespace gpmap
