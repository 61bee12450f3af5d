#include "mapfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "failure.h"
#include "inputfile.h"
#include "maprecord.h"
#include "safefile.h"
#include "writefile.h"

namespace gpmap {

namespace {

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
    loaded_map m;
    decode_map(bytes, got, m.map);
    m.length = static_cast<std::size_t>(st.st_size);
    return m;
}

}  // namespace gpmap
