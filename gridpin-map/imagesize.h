#pragma once
// The size in pixels of a scan, read from the head of a PNG or JPEG file.
#include <string>

namespace gpmap {

struct image_size {
    long width = 0, height = 0;
};

// Throws failure (status 1) when the file cannot be read or its size is not
// found (another format: give --pixels).
image_size read_image_size(const std::string& path);

}  // namespace gpmap
