#include "mapfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "failure.h"
#include "inputfile.h"
#include "maprecord.h"
#include "safefile.h"
#include "writefile.h"

namespace gpmap {

namespace {

std::uint32_t little_endian32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Why the head of a file of length bytes is no map record, or empty when it
// may be one. A record begins with its description, ended by a NUL within 30
// bytes; an image given in a map's place (a scan, often) has its format's
// signature there instead, and a text file no NUL at all. Files shorter than
// a record are still maps, their missing bytes zero, as the programs read
// them; an empty one included.
std::string not_a_map(const unsigned char* bytes, std::size_t got, std::size_t length) {
    struct signature {
        const char* bytes;
        std::size_t size;
        const char* format;
    };
    static const signature images[] = {
        {"\x89PNG\r\n\x1a\n", 8, "a PNG image"}, {"\xff\xd8\xff", 3, "a JPEG image"},
        {"II*\0", 4, "a TIFF image"},             {"MM\0*", 4, "a TIFF image"},
        {"II+\0", 4, "a BigTIFF image"},          {"MM\0+", 4, "a BigTIFF image"},
        {"GIF87a", 6, "a GIF image"},              {"GIF89a", 6, "a GIF image"},
        {"\0\0\0\x0cjP  \r\n\x87\n", 12, "a JPEG 2000 image"},
    };
    for (const signature& s : images)
        if (got >= s.size && std::memcmp(bytes, s.bytes, s.size) == 0)
            return std::string("not a map file: it is ") + s.format;
    if (got >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WEBP", 4) == 0)
        return "not a map file: it is a WebP image";
    // "BM" alone could begin a description; a bitmap's header also holds its length.
    if (got >= 6 && bytes[0] == 'B' && bytes[1] == 'M' && little_endian32(bytes + 2) == length)
        return "not a map file: it is a BMP image";
    if (got > 0 && std::memchr(bytes, '\0', std::min<std::size_t>(got, 30)) == nullptr)
        return "not a map file: its first 30 bytes hold no NUL byte, which ends a map's description";
    return "";
}

// A map read from a pipe: its length is what comes before the end, up to a
// limit, so that an endless stream is refused rather than read forever.
loaded_map read_map_stream(int fd, const std::string& name) {
    constexpr std::size_t limit = std::size_t{1} << 20;
    unsigned char bytes[map_record_size];
    std::size_t got = 0;
    char rest[4096];
    for (;;) {
        ssize_t n = got < map_record_size ? read_waiting(fd, bytes + got, map_record_size - got)
                                          : read_waiting(fd, rest, sizeof rest);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw failure(status_bad_data, name, std::string("cannot read: ") + std::strerror(errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        if (got > limit) throw failure(status_bad_data, name, "longer than 1 MiB: no map record");
    }
    std::string why = not_a_map(bytes, std::min(got, map_record_size), got);
    if (!why.empty()) throw failure(status_bad_data, name, why);
    loaded_map m;
    decode_map(bytes, std::min(got, map_record_size), m.map);
    m.length = got;
    return m;
}

}  // namespace

loaded_map read_map_file(const std::string& path) {
    if (path == "-") return read_map_stream(0, "standard input");
    // A FIFO or a device is refused at once, never waited on.
    con::file_error why;
    int fd = con::open_regular_for_reading(path.c_str(), &why);
    if (fd < 0) file_failure(path, why);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        throw failure(status_bad_data, path, std::string("cannot read: ") + std::strerror(e));
    }
    unsigned char bytes[map_record_size];
    std::size_t got = 0;
    while (got < map_record_size) {
        ssize_t n = ::read(fd, bytes + got, map_record_size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            throw failure(status_bad_data, path, std::string("cannot read: ") + std::strerror(e));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    std::string not_map = not_a_map(bytes, got, static_cast<std::size_t>(st.st_size));
    if (!not_map.empty()) throw failure(status_bad_data, path, not_map);
    loaded_map m;
    decode_map(bytes, got, m.map);
    m.length = static_cast<std::size_t>(st.st_size);
    return m;
}

}  // namespace gpmap
