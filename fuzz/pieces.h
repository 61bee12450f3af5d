#pragma once
// A descriptor that hands a reader given bytes in pieces of given sizes, one
// piece a read, then the end: what a pipe or a terminal does to a reader, made
// repeatable. The pieces are packets of a local socket, written by a thread
// so that no buffer limit can stall the writer.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <thread>
#include <vector>

class pieces {
public:
    // sizes are used in turn and over again; 0 in them means 1. No piece is
    // longer than max_piece, so a reader with a buffer that long loses nothing.
    pieces(const unsigned char* data, std::size_t n, std::vector<std::size_t> sizes, std::size_t max_piece) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) std::abort();
        fd_ = sv[0];
        writer_ = std::thread([=, sizes = std::move(sizes)] {
            std::size_t pos = 0, k = 0;
            while (pos < n) {
                std::size_t len = sizes.empty() ? max_piece : sizes[k++ % sizes.size()];
                if (len == 0) len = 1;
                if (len > max_piece) len = max_piece;
                if (len > n - pos) len = n - pos;
                if (send(sv[1], data + pos, len, MSG_NOSIGNAL) != static_cast<ssize_t>(len)) break;
                pos += len;
            }
            close(sv[1]);
        });
    }
    pieces(const pieces&) = delete;
    pieces& operator=(const pieces&) = delete;
    // Closing the reading end first lets a writer blocked on a reader that
    // stopped early give up.
    ~pieces() {
        if (fd_ >= 0) close(fd_);
        writer_.join();
    }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    std::thread writer_;
};
