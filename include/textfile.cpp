#include "textfile.h"

#include "safefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace con {

struct FILE {
    int fd;
    bool appending;
    bool failed;          // more was written than one record can hold
    unsigned char buf[4096];
    std::size_t pos, len;
    bool ended;
};

namespace {

// The programs keep one file open at a time; a second is for safety's sake.
FILE pool[2];
bool in_use[2];

bool fill(FILE* f) {
    if (f->ended) return false;
    for (;;) {
        ssize_t r = ::read(f->fd, f->buf, sizeof f->buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            f->ended = true;
            return false;
        }
        f->pos = 0;
        f->len = static_cast<std::size_t>(r);
        return true;
    }
}

}  // namespace

FILE* fopen(const char* name, const char* mode) {
    int slot = in_use[0] ? (in_use[1] ? -1 : 1) : 0;
    if (slot < 0 || !name || !*name) return nullptr;
    bool appending = mode[0] == 'a';
    int fd;
    if (appending) {
        fd = open_for_append(name);
    } else {
        // Not held up by a FIFO without a writer: it reads as empty.
        fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        struct stat st;
        if (fd >= 0 && (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
                        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) return nullptr;
    FILE* f = &pool[slot];
    in_use[slot] = true;
    f->fd = fd;
    f->appending = appending;
    f->failed = false;
    f->pos = f->len = 0;
    f->ended = false;
    return f;
}

int fgetc(FILE* f) {
    for (;;) {
        if (f->pos == f->len && !fill(f)) return -1;
        unsigned char c = f->buf[f->pos++];
        if (c == 0x0d) continue;
        if (c == 0x1a) {
            f->ended = true;
            f->pos = f->len;
            return -1;
        }
        return c;
    }
}

char* fgets(char* buf, int size, FILE* f) {
    int n = 0;
    while (n < size - 1) {
        int c = fgetc(f);
        if (c < 0) break;
        buf[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (n == 0) return nullptr;
    buf[n] = '\0';
    return buf;
}

void fprintf(FILE* f, const char* fmt, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof text) {
        f->failed = true;
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (f->len + 2 > sizeof f->buf) {
            f->failed = true;
            return;
        }
        if (text[i] == '\n') f->buf[f->len++] = '\r';
        f->buf[f->len++] = static_cast<unsigned char>(text[i]);
    }
}

int fclose(FILE* f) {
    // A record that does not fit is not stored in part.
    bool ok = !f->failed && (!f->appending || f->len == 0 || append_whole(f->fd, f->buf, f->len));
    ok = ::close(f->fd) == 0 && ok;
    in_use[f - pool] = false;
    return ok ? 0 : -1;
}

}  // namespace con
