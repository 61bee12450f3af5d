// Any bytes as a coordinate file, paged to the end as the viewer pages it: a
// character dropped, then five lines of at most 79 characters, until the
// file ends. What comes out is checked against the file's bytes read by the
// text-mode rules (each CR dropped, 0x1a ends the file), which also rules out
// a CR or an overlong line.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "textfile.h"

namespace {

[[noreturn]] void fail(const char* what, std::size_t at) {
    std::fprintf(stderr, "coordinate_file: %s (at character %zu of the text)\n", what, at);
    std::abort();
}

int memory_file() {
    static int fd = memfd_create("coordinates", 0);
    if (fd < 0) std::abort();
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int fd = memory_file();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);

    std::vector<unsigned char> text;  // what a reader may see
    for (std::size_t i = 0; i < size && data[i] != 0x1a; ++i)
        if (data[i] != '\r') text.push_back(data[i]);

    con::FILE* f = con::fopen(path, "r");
    if (!f) fail("cannot open the file", 0);
    std::size_t pos = 0;
    char line[80];
    for (;;) {
        int c = con::fgetc(f);
        if (c < 0) {
            if (pos != text.size()) fail("the file ended early", pos);
            break;
        }
        if (pos >= text.size() || c != text[pos]) fail("a character that is not the file's", pos);
        ++pos;
        for (int count = 0; count < 5; ++count) {
            std::memset(line, 0x55, sizeof line);
            char* got = con::fgets(line, sizeof line, f);
            if (pos == text.size()) {
                if (got) fail("a line after the end", pos);
                continue;
            }
            if (got != line) fail("no line where text remains", pos);
            std::size_t n = 0;
            while (n < 79 && pos + n < text.size() && text[pos + n] != '\n') ++n;
            if (n < 79 && pos + n < text.size()) ++n;  // its line feed
            if (line[n] != '\0') fail("a line not ended where it should be", pos);
            if (std::memcmp(line, text.data() + pos, n) != 0) fail("a line that is not the file's text", pos);
            pos += n;
        }
    }
    // Once ended, a file stays ended.
    if (con::fgetc(f) >= 0 || con::fgets(line, sizeof line, f)) fail("more after the end", pos);
    if (con::fclose(f) != 0) fail("closing a file read failed", pos);
    return 0;
}
