#include "imagesize.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "failure.h"

namespace gpmap {

namespace {

std::uint32_t big_endian(const unsigned char* p, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

// The frame header (SOF) follows any number of other segments; each segment
// says its own length.
bool jpeg_size(const std::vector<unsigned char>& b, image_size& s) {
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (b[i] != 0xff) return false;
        unsigned marker = b[i + 1];
        if (marker == 0xff) {
            ++i;
            continue;
        }
        std::size_t len = big_endian(&b[i + 2], 2);
        bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (i + 9 > b.size()) return false;
            s.height = big_endian(&b[i + 5], 2);
            s.width = big_endian(&b[i + 7], 2);
            return true;
        }
        if (marker == 0xd9 || marker == 0xda || len < 2) return false;
        i += 2 + len;
    }
    return false;
}

}  // namespace

image_size read_image_size(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw failure(status_bad_data, path, std::string("cannot open: ") + std::strerror(errno));
    // The frame header of a JPEG may follow large metadata; 1 MiB reaches it in practice.
    std::vector<unsigned char> b(std::size_t{1} << 20);
    std::size_t got = 0;
    for (;;) {
        ssize_t n = ::read(fd, b.data() + got, b.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            throw failure(status_bad_data, path, std::string("cannot read: ") + std::strerror(e));
        }
        if (n == 0 || (got += static_cast<std::size_t>(n)) == b.size()) break;
    }
    ::close(fd);
    b.resize(got);
    image_size s;
    static const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    bool found = false;
    if (b.size() >= 24 && std::memcmp(b.data(), png, 8) == 0 && std::memcmp(&b[12], "IHDR", 4) == 0) {
        s.width = big_endian(&b[16], 4);
        s.height = big_endian(&b[20], 4);
        found = true;
    } else if (b.size() >= 4 && b[0] == 0xff && b[1] == 0xd8) {
        found = jpeg_size(b, s);
    }
    if (!found || s.width <= 0 || s.height <= 0)
        throw failure(status_bad_data, path,
                      "its size in pixels is not found (it is read from PNG and JPEG files): give --pixels WIDTH HEIGHT");
    return s;
}

}  // namespace gpmap
