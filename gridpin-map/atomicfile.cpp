#include "atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "failure.h"

namespace gpmap {

namespace {

std::string folder_of(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

[[noreturn]] void fail(const std::string& path, const char* what, int err) {
    throw failure(status_bad_data, path, std::string(what) + ": " + std::strerror(err));
}

}  // namespace

void write_file_atomically(const std::string& path, const void* data, std::size_t n, bool replace) {
    struct stat st;
    if (!replace && ::lstat(path.c_str(), &st) == 0)
        throw failure(status_bad_data, path, "already exists (use --force to replace it)");

    std::string tmpl = path + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) fail(path, "cannot create a new file beside it", errno);
    std::string tmp(name.data());

    auto give_up = [&](const char* what, int err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        fail(path, what, err);
    };
    // mkstemp makes the file private; a map file is as readable as any other.
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0) give_up("cannot set permissions", errno);
    const char* p = static_cast<const char*>(data);
    for (std::size_t left = n; left > 0;) {
        ssize_t w = ::write(fd, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) give_up("cannot write", errno);
        p += w;
        left -= static_cast<std::size_t>(w);
    }
    if (::fsync(fd) != 0) give_up("cannot flush to disk", errno);
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        fail(path, "cannot write", e);
    }

    if (replace) {
        if (::rename(tmp.c_str(), path.c_str()) != 0) {
            int e = errno;
            ::unlink(tmp.c_str());
            fail(path, "cannot replace", e);
        }
    } else {
        // Putting it in place fails if the name was taken in the meantime:
        // a file made by someone else after the check above is never replaced.
        int r = ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
        if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without that kind of rename: a new link fails the same way.
            r = ::link(tmp.c_str(), path.c_str());
            if (r == 0) ::unlink(tmp.c_str());
        }
        if (r != 0) {
            int e = errno;
            ::unlink(tmp.c_str());
            if (e == EEXIST) throw failure(status_bad_data, path, "already exists (use --force to replace it)");
            fail(path, "cannot create", e);
        }
    }
    int dir = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace gpmap
