#pragma once
// The files gridpin-map writes go through the console layer's safe writes;
// this turns their refusals into the command's failure.
#include <cstddef>
#include <string>

#include "safefile.h"

namespace gpmap {

// Throws failure (status 1) naming path and what went wrong.
[[noreturn]] void file_failure(const std::string& path, const con::file_error& e);

// The whole of n bytes as path's contents, or path as it was and a failure.
// Without replace, a file already there is refused.
void write_whole_file(const std::string& path, const void* data, std::size_t n, bool replace);

}  // namespace gpmap
