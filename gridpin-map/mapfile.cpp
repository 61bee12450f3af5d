#include "mapfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "failure.h"
#include "maprecord.h"

namespace gpmap {

loaded_map read_map_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw failure(status_bad_data, path, std::string("cannot open: ") + std::strerror(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw failure(status_bad_data, path, "not a regular file");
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
