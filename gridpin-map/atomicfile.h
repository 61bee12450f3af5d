#pragma once
// Writing a whole file so that it is either there complete or not changed:
// a new file beside it, flushed to disk, then put in its place.
#include <cstddef>
#include <string>

namespace gpmap {

// Without replace, an existing file is left alone and the write refused.
// Throws failure (status 1) on any error; nothing is left behind then.
void write_file_atomically(const std::string& path, const void* data, std::size_t n, bool replace);

}  // namespace gpmap
