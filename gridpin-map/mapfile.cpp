#include "mapfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "failure.h"
#include "maprecord.h"
#include "safefile.h"
#include "writefile.h"

namespace gpmap {

loaded_map read_map_file(const std::string& path) {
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
