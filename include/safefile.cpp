#include "safefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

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

// A link in a folder that anyone may write but whose entries only their
// owners may remove (/tmp) may have been put there by anyone, to lead
// anywhere: it is followed only when it is the follower's own or the
// folder owner's, the rule the system keeps for opens where it is set to.
bool may_follow(const std::string& link, const struct stat& st) {
    struct stat d;
    if (::stat(folder_of(link).c_str(), &d) != 0) return false;
    if (!(d.st_mode & S_ISVTX) || !(d.st_mode & S_IWOTH)) return true;
    if (st.st_uid == ::geteuid() || st.st_uid == d.st_uid) return true;
    errno = EACCES;
    return false;
}

// The parts of a path, in order; empty ones (from "//" or a final "/") left out.
void push_parts(const std::string& path, std::vector<std::string>& parts) {
    std::vector<std::string> mine;
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        if (slash > at) mine.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    // parts is worked from its back: what comes first goes last.
    parts.insert(parts.end(), mine.rbegin(), mine.rend());
}

// Follows symbolic links from path to the name of the file they lead to,
// as opening it would, also when that file is not there yet. Every link on
// the way, a folder's as much as the file's own, is looked at here rather
// than left to the system, so that none planted by a stranger is followed.
bool resolve(const char* path, std::string& out, bool& open_file) {
    open_file = false;
    std::string done = path[0] == '/' ? "/" : "";
    std::vector<std::string> todo;
    push_parts(path, todo);
    auto joined = [&](const std::string& part) {
        return done.empty() ? part : done.back() == '/' ? done + part : done + "/" + part;
    };
    int hops = 0;
    while (!todo.empty()) {
        std::string part = todo.back();
        todo.pop_back();
        std::string p = joined(part);
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0) {
            if (errno != ENOENT) return false;
            // Not there: the rest is made, or the open tells that it cannot be.
            done = p;
            while (!todo.empty()) {
                done = joined(todo.back());
                todo.pop_back();
            }
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            done = p;
            continue;
        }
        if (todo.empty() && links_an_open_file(p)) {
            open_file = true;
            return true;
        }
        if (!may_follow(p, st)) return false;
        if (++hops > 40) {
            errno = ELOOP;
            return false;
        }
        char link[PATH_MAX];
        ssize_t n = ::readlink(p.c_str(), link, sizeof link);
        if (n < 0) return false;
        if (n == 0 || static_cast<std::size_t>(n) == sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::string next(link, static_cast<std::size_t>(n));
        // Not done = "/": GCC 12 at -O3 takes that copy for one that may overlap (-Wrestrict).
        if (next[0] == '/') done.assign(1, '/');
        push_parts(next, todo);
    }
    out = done.empty() ? "." : done;
    return true;
}

// A file removed frees its number for the next one made, of any kind.
bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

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

// What a temporary's name begins with: the file's name, or for a name too
// long to take the rest within the system's limit, its start and a hash
// of the whole.
std::string temp_stem(const std::string& base) {
    // ".", the stem, and ".PID.N" with room for any pid and N.
    constexpr std::size_t room = NAME_MAX - 1 - 24;
    if (base.size() <= room) return base;
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : base) h = (h ^ c) * 1099511628211ull;
    std::size_t keep = room - 17;
    while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xc0) == 0x80) --keep;  // whole characters
    char hash[24];
    std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(h));
    return base.substr(0, keep) + hash;
}

// A temporary of ours is ".STEM.PID.N": its maker can be told alive or gone.
bool temp_pid(const char* entry, const std::string& stem, long& pid) {
    std::size_t n = stem.size();
    if (entry[0] != '.' || std::strncmp(entry + 1, stem.c_str(), n) != 0 || entry[n + 1] != '.') return false;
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
    std::string stem = temp_stem(base);
    while (dirent* e = ::readdir(d)) {
        long pid;
        if (!temp_pid(e->d_name, stem, pid) || pid == static_cast<long>(::getpid())) continue;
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

// The flags a user sets with chattr that a new file must have to be the
// same file to them; the rest are the file system's own doing.
constexpr unsigned kCarriedFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL |
                                   FS_NOATIME_FL | FS_NOCOMP_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL |
                                   FS_NOCOW_FL | FS_DAX_FL | FS_PROJINHERIT_FL;
// A file that may not be changed or only added to is never replaced: a
// write in place is then refused as it should be.
constexpr unsigned kUnreplaceableFlags = FS_IMMUTABLE_FL | FS_APPEND_FL;

// A file system without flags has none to lose.
bool flags_of(int fd, unsigned& flags) {
    int v = 0;
    flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &v) == 0) {
        flags = static_cast<unsigned>(v);
        return true;
    }
    return errno == ENOTTY || errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS;
}

// The kernel tells a file's flags only through a descriptor of it; false
// when they cannot be known, as for a file the user may not read.
bool flags_of(const std::string& path, const struct stat& old, unsigned& flags) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && same_file(st, old) && flags_of(fd, flags);
    ::close(fd);
    return ok;
}

// The ending signals wait while a file is written over in place, so that
// neither the write nor the putting back of its old bytes is cut short. The
// program's own faults still end it at once, and SIGXFSZ, ignored meanwhile,
// must not wait to be taken after.
class ending_signals_held {
public:
    ending_signals_held() {
        sigset_t all;
        sigfillset(&all);
        for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGXFSZ}) sigdelset(&all, s);
        ::sigprocmask(SIG_BLOCK, &all, &before_);
    }
    ~ending_signals_held() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
    ending_signals_held(const ending_signals_held&) = delete;
    ending_signals_held& operator=(const ending_signals_held&) = delete;

private:
    sigset_t before_;
};

// A size limit (ulimit -f) makes a write fail with EFBIG rather than end the
// program half way through a file.
class size_limit_as_error {
public:
    size_limit_as_error() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &before_);
    }
    ~size_limit_as_error() { ::sigaction(SIGXFSZ, &before_, nullptr); }
    size_limit_as_error(const size_limit_as_error&) = delete;
    size_limit_as_error& operator=(const size_limit_as_error&) = delete;

private:
    struct sigaction before_ {};
};

constexpr std::size_t kPiece = 512 * 1024;  // the most of a file in memory at once

// Copies n bytes of a spool to fd from its start, across short writes; how
// many went.
std::size_t spool_to(const spool& from, std::size_t n, int fd, unsigned char* buf) {
    std::size_t done = 0;
    while (done < n) {
        std::size_t k = n - done < kPiece ? n - done : kPiece;
        if (!from.read(done, buf, k)) break;
        std::size_t w = write_at(fd, buf, k, static_cast<off_t>(done));
        done += w;
        if (w < k) break;
    }
    return done;
}

// The first n bytes of fd into a spool.
bool to_spool(int fd, std::size_t n, spool& to, unsigned char* buf) {
    for (std::size_t done = 0; done < n;) {
        std::size_t k = n - done < kPiece ? n - done : kPiece;
        ssize_t r = ::pread(fd, buf, k, static_cast<off_t>(done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            if (r == 0) errno = EIO;
            return false;
        }
        if (!to.add(buf, static_cast<std::size_t>(r))) return false;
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
    written_ = 0;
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

    // Another save of the same file may put a new one in its place between
    // a look and an open: the look is then taken again.
    for (int tries = 0; tries < 100; ++tries) {
        // Looked at without being opened: a device is never woken, a FIFO
        // never waited on.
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
        int taken = take_existing();
        if (taken >= 0) return taken == 1;
    }
    return fail("was replaced by something else", 0);
}

// For the regular file old_ at the name: a new file to replace it, or the
// file itself to be written over. 1 when started, 0 on failure, -1 when
// another file took the name meanwhile.
int replacement::take_existing() {
    if (replaceable()) {
        remove_strays(dir_, base_);
        if (start_temp()) {
            if (fits_old()) {
                way_ = way::renamed;
                return 1;
            }
            abandon();
        }
    }
    int opened = open_in_place();
    if (opened == 1) pending_.start(dir_);
    return opened;
}

// A new file in its place keeps all the user had only when the old one was
// theirs alone and writable by them, and the new one can be given its
// attributes: the owner, the links, access lists and any refusal to be
// written would otherwise be lost, and a file mounted on its name could not
// be replaced at all.
bool replacement::replaceable() {
    return old_.st_uid == ::geteuid() && old_.st_nlink == 1 && may(target_, W_OK) && may(dir_, W_OK | X_OK) &&
           !has_own_attributes(target_) && !mounted_on_its_own(target_, old_, dir_) &&
           flags_of(target_, old_, old_flags_) && !(old_flags_ & kUnreplaceableFlags);
}

// fd_ as the file at the name, to be written over; as take_existing.
int replacement::open_in_place() {
    fd_ = ::open(target_.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0 && errno == EACCES)
        fd_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return errno == ENOENT ? -1 : fail("cannot open for writing", errno);
    struct stat st;
    if (::fstat(fd_, &st) != 0) return fail("cannot open for writing", errno);
    if (!same_file(st, old_)) {
        ::close(fd_);
        fd_ = -1;
        return -1;
    }
    way_ = way::in_place;
    return 1;
}

// The new file fd_ given what the old one old_ has beyond its bytes: its
// group and flags, and no access list of the folder's (the old one had
// none, or it would be written in place). The mode comes at commit.
bool replacement::fits_old() {
    struct stat now;
    if (::fstat(fd_, &now) != 0) return false;
    // A file of another of the user's groups stays in that group.
    if (now.st_gid != old_.st_gid && ::fchown(fd_, static_cast<uid_t>(-1), old_.st_gid) != 0) return false;
    if (::fremovexattr(fd_, "system.posix_acl_access") != 0 && errno != ENODATA && errno != EOPNOTSUPP)
        return false;
    unsigned has = 0;
    if (!flags_of(fd_, has)) return false;
    unsigned want = (has & ~kCarriedFlags) | (old_flags_ & kCarriedFlags);
    if (want == has) return true;
    int v = static_cast<int>(want);
    return ::ioctl(fd_, FS_IOC_SETFLAGS, &v) == 0 && flags_of(fd_, has) && has == want;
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
        std::string temp = dir_ + "/." + temp_stem(base_) + name;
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
        std::string temp = dir_ + "/." + temp_stem(base_) + name;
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
// mode, group and flags go to a named one instead.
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
        ok = fits_old();
        e = errno;
    }
    ok = ok && ::fchmod(fd_, st.st_mode & 07777) == 0 && ::fsync(fd_) == 0;
    if (!ok) errno = e ? e : errno;
    return ok;
}

bool replacement::write(const void* bytes, std::size_t n) {
    if (way_ == way::none || failed_) return false;
    size_limit_as_error limit;
    if (way_ == way::in_place) {
        if (pending_.add(bytes, n)) {
            written_ += n;
            return true;
        }
    } else if (write_all(fd_, bytes, n)) {
        written_ += n;
        return true;
    } else if ((errno == ENOSPC || errno == EDQUOT) && way_ == way::renamed &&
               written_ + n <= spool::in_memory_at_most && to_in_place(errno) && pending_.add(bytes, n)) {
        written_ += n;
        return true;
    }
    int e = errno;
    failed_ = true;
    abandon();
    error_ = {"cannot write", e};
    return false;
}

// A disk too full for the new file may still take a small file's new
// contents over its old blocks: the file is then written in place, with
// its new and old bytes held in memory.
bool replacement::to_in_place(int why) {
    std::vector<unsigned char> buf(written_);
    ssize_t got = written_ ? ::pread(fd_, buf.data(), written_, 0) : 0;
    if (got != static_cast<ssize_t>(written_)) {
        errno = why;
        return false;
    }
    ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    unnamed_ = false;
    if (open_in_place() != 1) {
        errno = why;
        return false;
    }
    pending_.start_in_memory(why);
    return pending_.add(buf.data(), written_);
}

bool replacement::commit() {
    if (way_ == way::none) {
        if (!error_.what) error_ = {"nothing to write", 0};
        return false;
    }
    size_limit_as_error limit;
    if (way_ != way::in_place && ::fsync(fd_) != 0) return fail("cannot flush to disk", errno);
    for (int tries = 0; tries < 100; ++tries) {
        int done = way_ == way::in_place ? commit_in_place() : put_new_in_place();
        if (done >= 0) {
            if (done == 1) abandon();
            return done == 1;
        }
        if (!take_found()) return false;
    }
    return fail("was replaced by something else", 0);
}

// What another program put at the name while the new contents were written
// is taken as open would have taken it: replaced by the new file, written
// over with it, or refused.
bool replacement::take_found() {
    struct stat now;
    if (::lstat(target_.c_str(), &now) != 0) {
        if (errno != ENOENT) return fail("cannot replace", errno);
        way_ = way::fresh;
        return true;
    }
    if (policy_ == existing::refuse) return fail("already exists", EEXIST);
    if (S_ISDIR(now.st_mode)) return fail("is a folder", 0);
    if (!S_ISREG(now.st_mode)) return fail("not a regular file", 0);
    old_ = now;
    if (replaceable() && fits_old()) {
        way_ = way::renamed;
        return true;
    }
    // The new file holds the contents to write over it.
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    unnamed_ = false;
    pending_.adopt(fd_, written_);
    fd_ = -1;
    for (int tries = 0; tries < 100; ++tries) {
        int opened = open_in_place();
        if (opened >= 0) return opened == 1;
        if (::lstat(target_.c_str(), &old_) != 0 || !S_ISREG(old_.st_mode))
            return fail("was replaced by something else", 0);
    }
    return fail("was replaced by something else", 0);
}

// 1 when the file holds the new contents, 0 when it holds its old ones.
int replacement::commit_in_place() {
    // Another save written over the same file at once would leave this
    // one's head on that one's tail: they take turns. A file system without
    // locks is written all the same.
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat now;
    if (::fstat(fd_, &now) != 0) return fail("cannot write", errno);
    std::size_t n = pending_.size(), had = static_cast<std::size_t>(now.st_size);
    std::unique_ptr<unsigned char[]> buf(new unsigned char[kPiece]);
    // What the write covers, to put back should it fail half way; a file
    // the user may not read is written without.
    spool before;
    std::size_t kept = n < had ? n : had;
    bool can_restore = (::fcntl(fd_, F_GETFL) & O_ACCMODE) == O_RDWR;
    if (can_restore) {
        before.start(dir_);
        if (!to_spool(fd_, kept, before, buf.get())) return fail("cannot keep its old contents to put back", errno);
    }
    ending_signals_held hold;
    std::size_t done = spool_to(pending_, n, fd_, buf.get());
    if (done < n) {
        int e = errno;
        if (can_restore) {
            spool_to(before, done < kept ? done : kept, fd_, buf.get());
            if (done > had) (void)!::ftruncate(fd_, static_cast<off_t>(had));
            ::fsync(fd_);
        }
        return fail("cannot write", e);
    }
    // What lies past the new end goes, however the file grew meanwhile.
    if (::fstat(fd_, &now) != 0 || (static_cast<std::size_t>(now.st_size) > n && ::ftruncate(fd_, static_cast<off_t>(n)) != 0))
        return fail("cannot write", errno);
    if (::fsync(fd_) != 0) return fail("cannot flush to disk", errno);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail("cannot write", errno);
    return 1;
}

// The new file under the name: 1 when done, 0 on failure, -1 when the name
// no longer holds what the new file was made for.
int replacement::put_new_in_place() {
    if (way_ == way::fresh) {
        bool named = false;
        if (unnamed_) {
            // Named once, where it belongs, and only if the name is still free.
            char self[64];
            std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
            named = ::linkat(AT_FDCWD, self, AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0;
            if (!named && errno == EEXIST) return -1;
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
            if (r != 0) return errno == EEXIST ? -1 : fail("cannot create", errno);
            if (linked) ::unlink(temp_.c_str());
            temp_.clear();
        }
    } else {
        // The kernel drops set-id bits on a write; they are set once all is in.
        if (::fchmod(fd_, old_.st_mode & 07777) != 0) return fail("cannot set its permissions", errno);
        if (unnamed_ && !name_temp() && !to_named_temp()) return fail("cannot create a new file beside it", errno);
        struct stat now;
        if (::lstat(target_.c_str(), &now) != 0 || !same_file(now, old_)) return -1;
        if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail("cannot replace", errno);
        temp_.clear();
    }
    int fd = fd_;
    fd_ = -1;
    // Flushed before, so a late error here has lost nothing.
    ::close(fd);
    sync_folder(dir_);
    return 1;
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
