#include "mapfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "fileio.h"
#include "gridpin3demo.h"
#include "maprecord.h"

namespace {

constexpr char map_name[] = "demo-map";
int map_fd = -1;

// Where the record really goes: through a symbolic link to its target, so
// that the link keeps pointing where it did.
bool target_path(char (&path)[PATH_MAX]) {
    struct stat st;
    if (lstat(map_name, &st) != 0) {
        if (errno != ENOENT) return false;
        std::strcpy(path, map_name);
        return true;
    }
    if (!S_ISLNK(st.st_mode)) {
        std::strcpy(path, map_name);
        return true;
    }
    if (realpath(map_name, path)) return true;
    if (errno != ENOENT) return false;
    // A dangling link: its target is made, as writing through it would.
    char link[PATH_MAX];
    ssize_t n = readlink(map_name, link, sizeof link - 1);
    if (n <= 0) return false;
    link[n] = '\0';
    std::strcpy(path, link);
    return true;
}

// The folder a path lies in, for the new file and for the flush of the rename.
void folder_of(const char* path, char (&dir)[PATH_MAX]) {
    const char* slash = std::strrchr(path, '/');
    if (!slash) {
        std::strcpy(dir, ".");
    } else if (slash == path) {
        std::strcpy(dir, "/");
    } else {
        std::size_t n = static_cast<std::size_t>(slash - path);
        std::memcpy(dir, path, n);
        dir[n] = '\0';
    }
}

// Gives the unnamed file fd a free name in dir, for the rename; the name is
// in temp, or temp is empty when none could be given.
bool name_beside(int fd, const char* dir, char (&temp)[PATH_MAX]) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    for (unsigned n = 0; n < 100; ++n) {
        int len = std::snprintf(temp, sizeof temp, "%s/.demo-map.%ld.%u", dir, static_cast<long>(getpid()), n);
        if (len < 0 || static_cast<std::size_t>(len) >= sizeof temp) break;
        if (linkat(AT_FDCWD, self, AT_FDCWD, temp, AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) break;
    }
    temp[0] = '\0';
    return false;
}

mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool open_map() {
    map_fd = ::open(map_name, O_RDONLY | O_CLOEXEC);
    if (map_fd < 0) return false;
    struct stat st;
    if (fstat(map_fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close_map();
        return false;
    }
    return true;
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

bool save() {
    char path[PATH_MAX];
    if (!target_path(path)) return false;
    struct stat old;
    bool exists = stat(path, &old) == 0;
    // A file the user may not write is refused, as opening it for writing
    // would be, though a rename could replace it.
    if (exists && (S_ISDIR(old.st_mode) || access(path, W_OK) != 0)) return false;

    char dir[PATH_MAX];
    folder_of(path, dir);
    unsigned char record[map_record_size];
    encode_map(map, record);
    mode_t mode = exists ? (old.st_mode & 07777) : new_file_mode();
    auto fill = [&](int fd) {
        bool ok = fchmod(fd, mode) == 0;
        if (ok && exists && (old.st_uid != geteuid() || old.st_gid != getegid()))
            (void)!fchown(fd, old.st_uid, old.st_gid);  // keeps the owner where we may
        return ok && con::write_all(fd, record, sizeof record) && fsync(fd) == 0;
    };

    // First a file without a name, which a program killed in the middle
    // leaves nothing of, named only once it is on disk; where the file
    // system has no such files, or there is no /proc to name them through,
    // a named one serves.
    char temp[PATH_MAX] = "";
    bool ok = false;
    int fd = ::open(dir, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ok = fill(fd) && name_beside(fd, dir, temp);
        ok = ::close(fd) == 0 && ok;
        if (!ok && temp[0]) unlink(temp);
    }
    if (!ok) {
        if (std::strlen(dir) + sizeof "/.demo-map.XXXXXX" > sizeof temp) return false;
        std::strcpy(temp, dir);
        std::strcat(temp, "/.demo-map.XXXXXX");
        fd = mkstemp(temp);
        if (fd < 0) return false;
        ok = fill(fd);
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            unlink(temp);
            return false;
        }
    }
    if (rename(temp, path) != 0) {
        unlink(temp);
        return false;
    }
    int dfd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);  // the rename itself reaches the disk
        ::close(dfd);
    }
    return true;
}
