/*
 * Drains a fixed-size buffer to a descriptor, repeating short or interrupted writes until the
 * whole range is out or a failure naming the output is thrown.
 */
#include "outbuf.h"

#include <unistd.h>

#include <cerrno>

#include "failure.h"

namespace gpmap {

namespace {

void write_all(int fd, const std::string& name, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) throw failure(status_bad_data, name, std::string("cannot write: ") + std::strerror(errno));
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

}  // namespace

outbuf::outbuf(int fd, std::string name, std::size_t size)
    : fd_(fd), name_(std::move(name)), buf_(new char[size]), size_(size) {}

void outbuf::flush() {
    write_all(fd_, name_, buf_.get(), used_);
    // Reached only when write_all did not throw, so after a failure the bytes still count as held.
    used_ = 0;
}

void outbuf::write_through(std::string_view s) { write_all(fd_, name_, s.data(), s.size()); }

}  // namespace gpmap
