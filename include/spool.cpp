/*
 * Keeps a growing run of bytes in an unnamed file, or in a small memory buffer when no file can
 * take them, and gives them back by offset. The starting calls and adopt first drop the earlier
 * contents; from then on a negative fd_ means memory. add appends at the file's own position,
 * which read leaves alone by using pread. why_ keeps the error that ruled out a file, so that
 * outgrowing memory reports that cause.
 */
#include "spool.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "fileio.h"

namespace con {

namespace {

int unnamed_file_in(const std::string& dir) {
    return ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

}  // namespace

void spool::start(const std::string& near) {
    clear();
    const char* tmp = std::getenv("TMPDIR");
    std::string temps = tmp && *tmp ? tmp : "/tmp";
    fd_ = unnamed_file_in(near);
    if (fd_ < 0) fd_ = unnamed_file_in(temps);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A system without files that have no name: one unnamed at once.
        std::string name = temps + "/.spool.XXXXXX";
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ >= 0) ::unlink(name.c_str());
    }
    if (fd_ < 0) {
        why_ = errno;
        return;
    }
    // Held for this run alone, whatever access the folder gives its files.
    ::fremovexattr(fd_, "system.posix_acl_access");
}

void spool::start_in_memory(int why) {
    clear();
    why_ = why;
}

// The spool owns fd from here on: clear closes it.
void spool::adopt(int fd, std::size_t size) {
    clear();
    fd_ = fd;
    size_ = size;
    ::lseek(fd_, static_cast<off_t>(size), SEEK_SET);
}

bool spool::add(const void* bytes, std::size_t n) {
    if (fd_ >= 0) {
        if (write_all(fd_, bytes, n)) {
            size_ += n;
            return true;
        }
        int e = errno;
        // A full disk: what is small enough moves to memory.
        held_.resize(size_);
        // fd_ is still open, so read takes from the file. size_ counts only completed adds, so a
        // partly written piece is left behind and goes to memory whole below.
        if ((e != ENOSPC && e != EDQUOT) || size_ + n > in_memory_at_most || !read(0, held_.data(), size_)) {
            held_.clear();
            errno = e;
            return false;
        }
        ::close(fd_);
        fd_ = -1;
        why_ = e;
    }
    // With 65000 bytes held, 536 more just fit and 537 are refused.
    if (size_ + n > in_memory_at_most) {
        errno = why_ ? why_ : ENOSPC;
        return false;
    }
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    held_.insert(held_.end(), p, p + n);
    size_ += n;
    return true;
}

bool spool::read(std::size_t at, void* bytes, std::size_t n) const {
    if (fd_ < 0) {
        if (at + n > held_.size()) return false;
        std::memcpy(bytes, held_.data() + at, n);
        return true;
    }
    unsigned char* p = static_cast<unsigned char*>(bytes);
    for (std::size_t done = 0; done < n;) {
        ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(at + done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            // pread sets no errno at end of file.
            if (r == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(r);
    }
    return true;
}

void spool::clear() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    held_.clear();
    held_.shrink_to_fit();
    size_ = 0;
    why_ = 0;
}

}  // namespace con
