#include "safefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fileio.h"

namespace con {

namespace {

std::string folder_of(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links from path to the name of the file they lead to,
// as opening it would, also when that file is not there yet.
// Whether the link at path is one of the system's own (/proc/self/fd/1,
// reached also as /dev/stdout or /dev/fd/1): its text names a file that is
// already open, perhaps for appending, which a new file in its place or a
// write from its start would wipe.
bool links_an_open_file(const std::string& path) {
    struct statfs fs;
    return ::statfs(folder_of(path).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

bool resolve(const char* path, std::string& out, bool& open_file) {
    std::string p = path;
    open_file = false;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0) {
            if (errno != ENOENT) return false;
            out = p;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            out = p;
            return true;
        }
        if (links_an_open_file(p)) {
            open_file = true;
            return true;
        }
        char link[PATH_MAX];
        ssize_t n = ::readlink(p.c_str(), link, sizeof link);
        if (n < 0) return false;
        if (n == 0 || static_cast<std::size_t>(n) == sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::string next(link, static_cast<std::size_t>(n));
        p = next[0] == '/' ? next : folder_of(p) + "/" + next;
    }
    errno = ELOOP;
    return false;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Extended attributes a new file would not have: an access list, a user's
// own notes. Labels the system puts on every file (security.*) come anew.
bool has_own_attributes(const std::string& path) {
    char names[4096];
    ssize_t n = ::llistxattr(path.c_str(), names, sizeof names);
    if (n < 0) return errno == ERANGE;  // more than fit here is surely some
    for (ssize_t i = 0; i < n; i += static_cast<ssize_t>(std::strlen(names + i)) + 1)
        if (std::strncmp(names + i, "security.", 9) != 0) return true;
    return false;
}

// A file mounted over its name, as a container is given a single file,
// cannot be renamed over: the rename fails however writable the file is.
bool mounted_on_its_own(const std::string& path, const struct stat& st, const std::string& dir) {
    struct statx sx;
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, 0, &sx) == 0 &&
        (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return true;
    struct stat d;  // a kernel that does not tell still shows another file system
    return ::stat(dir.c_str(), &d) == 0 && d.st_dev != st.st_dev;
}

bool may(const std::string& path, int what) { return ::faccessat(AT_FDCWD, path.c_str(), what, AT_EACCESS) == 0; }

// A temporary of ours is ".NAME.PID.N": its maker can be told alive or gone.
bool temp_pid(const char* entry, const std::string& base, long& pid) {
    std::size_t n = base.size();
    if (entry[0] != '.' || std::strncmp(entry + 1, base.c_str(), n) != 0 || entry[n + 1] != '.') return false;
    const char* p = entry + n + 2;
    char* end;
    if (*p < '0' || *p > '9') return false;
    pid = std::strtol(p, &end, 10);
    if (*end != '.' || end[1] < '0' || end[1] > '9') return false;
    for (p = end + 1; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return pid > 0;
}

// Temporaries left beside a file by a run of ours that was killed between
// naming one and putting it in place; those of a run still going stay.
void remove_strays(const std::string& dir, const std::string& base) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    int dfd = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
        long pid;
        if (!temp_pid(e->d_name, base, pid) || pid == static_cast<long>(::getpid())) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        struct stat st;
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1) ::unlinkat(dfd, e->d_name, 0);
    }
    ::closedir(d);
}

void sync_folder(const std::string& dir) {
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    ::fsync(dfd);  // the new name itself reaches the disk
    ::close(dfd);
}

// Writes n bytes at offset, across short writes; how many went.
std::size_t write_at(int fd, const unsigned char* p, std::size_t n, off_t offset) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t w = ::pwrite(fd, p + done, n - done, offset + static_cast<off_t>(done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(w);
    }
    return done;
}

bool read_at(int fd, unsigned char* p, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, p + done, n - done, static_cast<off_t>(done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

}  // namespace

replacement::~replacement() { abandon(); }

bool replacement::fail(const char* what, int code) {
    abandon();
    error_ = {what, code};
    return false;
}

void replacement::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    unnamed_ = false;
    failed_ = false;
    way_ = way::none;
    pending_.clear();
}

bool replacement::open(const char* path, existing policy) {
    abandon();
    error_ = {};
    policy_ = policy;
    struct stat st;
    if (policy == existing::refuse && ::lstat(path, &st) == 0) return fail("already exists", EEXIST);
    // What the links lead to, as the system sees it: a link such as
    // /dev/stdout may lead to a pipe that has no name to follow.
    if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode))
        return fail(S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file", 0);
    bool open_file = false;
    if (!resolve(path, target_, open_file)) return fail("cannot follow its links", errno);
    if (open_file) return fail("leads to a file already open, not to a file's name", 0);
    dir_ = folder_of(target_);
    base_ = name_of(target_);
    if (base_.empty() || base_ == "." || base_ == "..") return fail("is a folder", EISDIR);

    // Looked at without being opened: a device is never woken, a FIFO never
    // waited on.
    int probe = ::open(target_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (probe < 0) {
        if (errno != ENOENT) return fail("cannot open", errno);
        remove_strays(dir_, base_);
        if (!start_temp()) return fail("cannot create", errno);
        way_ = way::fresh;
        return true;
    }
    bool seen = ::fstat(probe, &old_) == 0;
    int e = errno;
    ::close(probe);
    if (!seen) return fail("cannot open", e);
    if (S_ISDIR(old_.st_mode)) return fail("is a folder", 0);
    if (!S_ISREG(old_.st_mode)) return fail("not a regular file", 0);
    if (policy == existing::refuse) return fail("already exists", EEXIST);

    // A new file in its place keeps all the user had only when the old one
    // was theirs alone and writable by them: the owner, the links, access
    // lists and any refusal to be written would otherwise be lost, and a
    // file mounted on its name could not be replaced at all.
    bool theirs = old_.st_uid == ::geteuid() && old_.st_nlink == 1 && may(target_, W_OK) &&
                  may(dir_, W_OK | X_OK) && !has_own_attributes(target_) &&
                  !mounted_on_its_own(target_, old_, dir_);
    if (theirs) {
        remove_strays(dir_, base_);
        if (start_temp()) {
            way_ = way::renamed;
            // A file of another of the user's groups stays in that group.
            struct stat now;
            if (::fstat(fd_, &now) == 0 && now.st_gid == old_.st_gid) return true;
            if (::fchown(fd_, static_cast<uid_t>(-1), old_.st_gid) == 0) return true;
            abandon();
        }
    }
    fd_ = ::open(target_.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0 && errno == EACCES)
        fd_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return fail("cannot open for writing", errno);
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || !same_file(st, old_))
        return fail("was replaced by something else", 0);
    way_ = way::in_place;
    return true;
}

// The new file beside the target: one without a name where the system has
// them, so that a run killed now leaves nothing; else a named one that a
// later run can tell for a dead run's.
bool replacement::start_temp() {
    if (::access("/proc/self/fd", X_OK) == 0) {
        fd_ = ::open(dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            unnamed_ = true;
            return true;
        }
        if (errno == EACCES || errno == EROFS || errno == ENOENT || errno == ENOTDIR || errno == EDQUOT ||
            errno == ENOSPC)
            return false;
    }
    return start_named_temp();
}

bool replacement::start_named_temp() {
    for (unsigned n = 0; n < 100; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, ".%ld.%u", static_cast<long>(::getpid()), n);
        std::string temp = dir_ + "/." + base_ + name;
        fd_ = ::open(temp.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temp_ = temp;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// A name for the unnamed file, for the rename that puts it in place.
bool replacement::name_temp() {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
    for (unsigned n = 0; n < 100; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, ".%ld.%u", static_cast<long>(::getpid()), n);
        std::string temp = dir_ + "/." + base_ + name;
        if (::linkat(AT_FDCWD, self, AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temp_ = temp;
            unnamed_ = false;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Where the unnamed file cannot be given a name after all, its contents,
// mode and group go to a named one instead.
bool replacement::to_named_temp() {
    int unnamed = fd_;
    fd_ = -1;
    unnamed_ = false;
    struct stat st;
    bool ok = ::fstat(unnamed, &st) == 0 && start_named_temp();
    char buf[65536];
    for (off_t at = 0; ok;) {
        ssize_t r = ::pread(unnamed, buf, sizeof buf, at);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            ok = r == 0;
            break;
        }
        ok = write_all(fd_, buf, static_cast<std::size_t>(r));
        at += r;
    }
    int e = errno;
    ::close(unnamed);
    if (ok && way_ == way::renamed) {
        struct stat now;
        ok = ::fstat(fd_, &now) == 0 &&
             (now.st_gid == st.st_gid || ::fchown(fd_, static_cast<uid_t>(-1), st.st_gid) == 0);
        e = errno;
    }
    ok = ok && ::fchmod(fd_, st.st_mode & 07777) == 0 && ::fsync(fd_) == 0;
    if (!ok) errno = e ? e : errno;
    return ok;
}

bool replacement::write(const void* bytes, std::size_t n) {
    if (way_ == way::none || failed_) return false;
    if (way_ == way::in_place) {
        const unsigned char* p = static_cast<const unsigned char*>(bytes);
        pending_.insert(pending_.end(), p, p + n);
        return true;
    }
    if (write_all(fd_, bytes, n)) return true;
    int e = errno;
    failed_ = true;
    abandon();
    error_ = {"cannot write", e};
    return false;
}

bool replacement::commit() {
    if (way_ == way::none) {
        if (!error_.what) error_ = {"nothing to write", 0};
        return false;
    }
    bool ok = way_ == way::in_place ? commit_in_place() : commit_new();
    if (ok) abandon();
    return ok;
}

bool replacement::commit_in_place() {
    struct stat now;
    if (::fstat(fd_, &now) != 0) return fail("cannot write", errno);
    std::size_t n = pending_.size(), had = static_cast<std::size_t>(now.st_size);
    // What the write covers, to put back should it fail half way.
    std::vector<unsigned char> before(n < had ? n : had);
    bool can_restore = read_at(fd_, before.data(), before.size());
    std::size_t done = write_at(fd_, pending_.data(), n, 0);
    if (done < n) {
        int e = errno;
        if (can_restore) {
            write_at(fd_, before.data(), done < before.size() ? done : before.size(), 0);
            if (done > had) (void)!::ftruncate(fd_, static_cast<off_t>(had));
            ::fsync(fd_);
        }
        return fail("cannot write", e);
    }
    if (had > n && ::ftruncate(fd_, static_cast<off_t>(n)) != 0) return fail("cannot write", errno);
    if (::fsync(fd_) != 0) return fail("cannot flush to disk", errno);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail("cannot write", errno);
    return true;
}

bool replacement::commit_new() {
    // The kernel drops set-id bits on a write; they are set once all is in.
    mode_t mode = way_ == way::renamed ? (old_.st_mode & 07777) : 0;
    if (way_ == way::renamed && ::fchmod(fd_, mode) != 0) return fail("cannot set its permissions", errno);
    if (::fsync(fd_) != 0) return fail("cannot flush to disk", errno);

    if (way_ == way::fresh) {
        bool named = false;
        if (unnamed_) {
            // Named once, where it belongs, and only if the name is still free.
            char self[64];
            std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
            named = ::linkat(AT_FDCWD, self, AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0;
            if (!named && errno == EEXIST) return fail("already exists", EEXIST);
            if (!named && !to_named_temp()) return fail("cannot create", errno);
            unnamed_ = false;
        }
        if (!named) {
            int r = ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
            bool linked = false;
            if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
                // A file system without that kind of rename: a new link fails the same way.
                r = ::link(temp_.c_str(), target_.c_str());
                linked = r == 0;
            }
            if (r != 0) {
                int e = errno;
                return e == EEXIST ? fail("already exists", EEXIST) : fail("cannot create", e);
            }
            if (linked) ::unlink(temp_.c_str());
            temp_.clear();
        }
    } else {
        if (unnamed_ && !name_temp() && !to_named_temp()) return fail("cannot create a new file beside it", errno);
        // Whatever took the old file's place while this was written is not
        // ours to replace.
        struct stat now;
        if (::lstat(target_.c_str(), &now) != 0 || !same_file(now, old_))
            return fail("was replaced by something else", 0);
        if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail("cannot replace", errno);
        temp_.clear();
    }
    int fd = fd_;
    fd_ = -1;
    // Flushed above, so a late error here has lost nothing.
    ::close(fd);
    sync_folder(dir_);
    return true;
}

bool write_whole_file(const char* path, const void* bytes, std::size_t n, existing policy, file_error* why) {
    replacement r;
    bool ok = r.open(path, policy) && r.write(bytes, n) && r.commit();
    if (!ok && why) *why = r.error();
    return ok;
}

int open_regular_for_reading(const char* path, file_error* why) {
    auto refuse = [&](const char* what, int code) {
        if (why) *why = {what, code};
        errno = code ? code : EINVAL;
        return -1;
    };
    struct stat st;
    int probe = ::open(path, O_PATH | O_CLOEXEC);
    if (probe < 0) return refuse("cannot open", errno);
    bool seen = ::fstat(probe, &st) == 0;
    int e = errno;
    ::close(probe);
    if (!seen) return refuse("cannot open", e);
    if (!S_ISREG(st.st_mode)) return refuse(S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file", 0);
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return refuse("cannot open", errno);
    struct stat now;
    if (::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode)) {
        ::close(fd);
        return refuse("not a regular file", 0);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int open_for_append(const char* path) {
    // Not held up by a FIFO without a reader: it cannot be opened, as a
    // file that is not there.
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        int e = errno;
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : e;
        return -1;
    }
    return fd;
}

bool append_whole(int fd, const void* bytes, std::size_t n) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    // A device or a pipe has taken the bytes once they are written; only a
    // file on disk can be flushed or taken back.
    if (!S_ISREG(st.st_mode)) return write_all(fd, bytes, n);

    const char* p = static_cast<const char*>(bytes);
    std::size_t done = 0;
    off_t start = -1, end = -1;  // where this append's bytes lie while they lie together
    bool together = true;
    while (done < n) {
        ssize_t w = ::write(fd, p + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = ENOSPC;
            break;
        }
        off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at < 0 || (end >= 0 && at - w != end)) together = false;  // someone appended in between
        if (start < 0) start = at - w;
        end = at;
        done += static_cast<std::size_t>(w);
    }
    if (done == n && ::fsync(fd) == 0) return true;
    int e = errno;
    // A record cut short would put every later reader out of step; but what
    // another program wrote after it is theirs.
    if (done > 0 && together && ::fstat(fd, &st) == 0 && st.st_size == end) {
        (void)!::ftruncate(fd, start);
        ::fsync(fd);
    }
    errno = e;
    return false;
}

}  // namespace con
