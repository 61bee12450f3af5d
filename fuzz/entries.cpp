// Line entry, word entry and key reads over any byte stream on standard
// input, with any bounds, the stream arriving in pieces of any size. Each
// entry must stay within its bound, and the stream must be taken the same way
// as a plain model of the rules reads it all at once: a line without its
// line end and its control bytes, as long as its field, a word after blanks,
// the rest of a line dropped, a key.
#include <fcntl.h>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "cp437.h"
#include "keydecode.h"
#include "pieces.h"

namespace {

struct input_ended {};
[[noreturn]] void throw_ended() { throw input_ended{}; }

[[noreturn]] void fail(const char* what, std::size_t op) {
    std::fprintf(stderr, "entries: %s (operation %zu)\n", what, op);
    std::abort();
}

enum class op { line, word, drop, key };
struct step {
    op kind;
    std::size_t size;
};

// The rules over the whole stream at once.
class model {
public:
    explicit model(const std::vector<unsigned char>& s) {
        // A CR before a LF is dropped wherever it stands.
        for (std::size_t i = 0; i < s.size(); ++i)
            if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) s_.push_back(s[i]);
    }

    // False at the end of input.
    bool run(const step& st, std::string& got, int& key) {
        switch (st.kind) {
            case op::line: return line(st.size, got);
            case op::word: return word(st.size, got);
            case op::drop: midline_ = false; return true;
            case op::key: return read_key(key);
        }
        return true;
    }

private:
    static constexpr std::size_t widest = 79;
    static bool control(unsigned char c) { return c < 0x20 || c == 0x7f; }
    bool at_end() const { return pos_ == s_.size(); }
    bool has_word() const { return text_.find_first_not_of(' ') != std::string::npos; }

    // A new line into a field of width characters: a LF ends it (a word
    // entry's only once it has a word), a tab is a blank, other control bytes
    // are dropped, what does not fit is dropped. False at the end of input with nothing taken.
    bool new_line(std::size_t width, bool word) {
        text_.clear();
        at_ = 0;
        for (;;) {
            if (at_end()) return word ? has_word() : !text_.empty();
            unsigned char b = s_[pos_];
            if (b == '\n') {
                ++pos_;
                if (word && !has_word()) continue;
                return true;
            }
            if (b == '\t' || b == '\v' || b == '\f') {
                ++pos_;
                if (text_.size() < width) text_ += ' ';
                continue;
            }
            if (control(b)) {
                ++pos_;
                continue;
            }
            char32_t cp;
            std::size_t len = cp437::decode_utf8(s_.data() + pos_, s_.size() - pos_, &cp);
            if (len == 0) len = s_.size() - pos_, cp = 0xFFFD;
            pos_ += len;
            unsigned char c = cp437::from_unicode(cp);
            if (control(c)) c = '?';
            if (text_.size() < width) text_ += static_cast<char>(c);
        }
    }
    static std::size_t field(std::size_t size) { return size - 1 < widest ? size - 1 : widest; }

    bool line(std::size_t size, std::string& got) {
        pending_ = -1;
        if (!midline_ && !new_line(field(size), false)) return false;
        got = text_.substr(at_, size - 1);
        midline_ = false;
        return true;
    }
    bool word(std::size_t size, std::string& got) {
        pending_ = -1;
        for (;;) {
            if (midline_) {
                while (at_ < text_.size() && text_[at_] == ' ') ++at_;
                if (at_ < text_.size()) break;
                midline_ = false;
            }
            if (!new_line(field(size), true)) return false;
            midline_ = true;
        }
        while (at_ < text_.size() && text_[at_] != ' ') {
            if (got.size() + 1 < size) got += text_[at_];
            ++at_;
        }
        return true;
    }
    bool read_key(int& key) {
        if (pending_ >= 0) {
            key = pending_;
            pending_ = -1;
            return true;
        }
        midline_ = false;  // the rest of an entry's line is no key
        for (;;) {
            if (at_end()) return false;
            keys::decoded k = keys::decode(s_.data() + pos_, s_.size() - pos_, true);
            if (!k.complete) k = keys::decode(s_.data() + pos_, s_.size() - pos_, false);
            pos_ += k.used;
            if (k.count == 0) continue;
            if (k.count == 2) pending_ = k.codes[1];
            key = k.codes[0];
            return true;
        }
    }

    std::vector<unsigned char> s_;
    std::size_t pos_ = 0;
    std::string text_;   // the current entry line
    std::size_t at_ = 0;  // how much of it is taken
    bool midline_ = false;
    int pending_ = -1;
};

int null_fd() {
    static int fd = [] {
        int f = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (f < 0) std::abort();
        dup2(f, STDOUT_FILENO);  // what entries show goes nowhere
        return f;
    }();
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int devnull = null_fd();
    con::on_end_of_input(throw_ended);
    con::reset_input();
    con::gotoxy(1, 1);  // every field as long as its bound allows, wherever the last run stopped
    con::flush();

    // The operations and the sizes of the pieces come from the end of the
    // input, the stream is what is left at its front.
    FuzzedDataProvider fdp(data, size);
    std::vector<step> steps(fdp.ConsumeIntegralInRange<std::size_t>(1, 24));
    for (step& st : steps) {
        st.kind = static_cast<op>(fdp.ConsumeIntegralInRange(0, 3));
        st.size = fdp.ConsumeIntegralInRange<std::size_t>(1, 90);
    }
    std::vector<std::size_t> sizes(fdp.ConsumeIntegralInRange(0, 3));
    for (std::size_t& s : sizes) s = fdp.ConsumeIntegralInRange<std::size_t>(1, 4000);
    std::vector<unsigned char> stream = fdp.ConsumeRemainingBytes<unsigned char>();

    model ref(stream);
    pieces in(stream.data(), stream.size(), sizes, 4000);
    if (dup2(in.fd(), STDIN_FILENO) < 0) std::abort();

    for (std::size_t i = 0; i < steps.size(); ++i) {
        const step& st = steps[i];
        std::string want;
        int want_key = -1;
        bool ref_goes_on = ref.run(st, want, want_key);

        auto buf = std::make_unique<char[]>(st.size);  // exactly the bound, so a write past it is caught
        std::memset(buf.get(), 0x55, st.size);
        int key = -1;
        bool goes_on = true;
        try {
            switch (st.kind) {
                case op::line: con::gets_bounded(buf.get(), st.size); break;
                case op::word: con::scanf_word(buf.get(), st.size); break;
                case op::drop: con::drop_pending_line(); break;
                case op::key: key = con::getch(); break;
            }
        } catch (const input_ended&) {
            goes_on = false;
        }
        if (goes_on != ref_goes_on) fail(goes_on ? "no end of input where the stream ends" : "end of input too early", i);
        if (!goes_on) break;
        if (st.kind == op::line || st.kind == op::word) {
            if (!std::memchr(buf.get(), '\0', st.size)) fail("an entry not ended within its bound", i);
            // A NUL byte typed is a character like any other; the text ends at the bound's NUL.
            if (want.size() >= st.size || buf[want.size()] != '\0' ||
                std::memcmp(buf.get(), want.data(), want.size()) != 0)
                fail(st.kind == op::line ? "line entry took other text" : "word entry took other text", i);
        }
        if (st.kind == op::key && key != want_key) fail("a key read gave another code", i);
    }
    dup2(devnull, STDIN_FILENO);  // the socket's last reader goes, so its writer stops
    return 0;
}
