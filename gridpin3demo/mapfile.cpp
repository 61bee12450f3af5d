#include "mapfile.h"

#include <unistd.h>

#include <cerrno>

#include "gridpin3demo.h"
#include "maprecord.h"
#include "safefile.h"

namespace {

constexpr char map_name[] = "demo-map";
int map_fd = -1;

}  // namespace

bool open_map() {
    // Only a file on disk is a map: a FIFO or a device is not on drive, at once.
    map_fd = con::open_regular_for_reading(map_name);
    return map_fd >= 0;
}

void load() {
    unsigned char record[map_record_size];
    std::size_t got = 0;
    while (got < map_record_size) {
        ssize_t r = ::read(map_fd, record + got, map_record_size - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    decode_map(record, got, map);
}

void close_map() {
    if (map_fd >= 0) ::close(map_fd);
    map_fd = -1;
}

saved save() {
    unsigned char record[map_record_size];
    encode_map(map, record);
    con::replacement file;
    if (!file.open(map_name, con::existing::replace)) return saved::not_opened;
    return file.write(record, sizeof record) && file.commit() ? saved::whole : saved::not_written;
}
