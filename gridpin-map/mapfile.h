#pragma once
// Reading a map file: the record and how long the file really is.
#include <cstddef>
#include <string>

#include "mapdata.h"

namespace gpmap {

struct loaded_map {
    mapdata map{};           // bytes the file lacks read as zero
    std::size_t length = 0;  // the file's length in bytes
};

// "-" is standard input. Throws failure (status 1) when the file cannot be read.
loaded_map read_map_file(const std::string& path);

}  // namespace gpmap
