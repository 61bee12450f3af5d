#include "csv.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "failure.h"

namespace gpmap {

csv_reader::csv_reader(int fd, std::string name)
    : fd_(fd), name_(std::move(name)), buf_(new char[2 * max_record]), cap_(2 * max_record) {}

bool csv_reader::is_header(const record& r, std::string_view a, std::string_view b, std::string_view c) {
    auto same = [](std::string_view s, std::string_view word) {
        if (s.size() != word.size()) return false;
        for (std::size_t i = 0; i < s.size(); ++i)
            if ((s[i] | 0x20) != (word[i] | 0x20)) return false;
        return true;
    };
    return r.fields == 3 && same(r.field[0], a) && same(r.field[1], b) && same(r.field[2], c);
}

void csv_reader::malformed(long line, const std::string& problem) const {
    throw failure(status_bad_data, name_, "line " + std::to_string(line) + ": " + problem);
}

void csv_reader::too_long() const {
    malformed(line_, "a record longer than " + std::to_string(max_record) + " bytes (its line end included)");
}

void csv_reader::fill() {
    if (pos_ > 0) {
        std::memmove(buf_.get(), buf_.get() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    while (end_ < cap_) {
        ssize_t n = ::read(fd_, buf_.get() + end_, cap_ - end_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw failure(status_bad_data, name_, std::string("cannot read: ") + std::strerror(errno));
        if (n == 0) {
            eof_ = true;
            return;
        }
        end_ += static_cast<std::size_t>(n);
        // One read's worth is enough to go on with; the rest comes when needed.
        return;
    }
}

bool csv_reader::next(record& r) {
    for (;;) {
        switch (parse(r)) {
            case outcome::done: return true;
            case outcome::end: return false;
            case outcome::more:
                // Already longer than the limit, however much more is to come.
                if (end_ - pos_ > max_record) too_long();
                fill();
        }
    }
}

// Parses the record at pos_. Where the buffer ends before the record can be
// told complete, asks for more (and starts the record over once it has it).
csv_reader::outcome csv_reader::parse(record& r) {
    const char* p = buf_.get() + pos_;
    const char* const e = buf_.get() + end_;
    if (!started_) {
        // A byte order mark, as spreadsheets write one, is not part of a name.
        static constexpr char bom[] = "\xef\xbb\xbf";
        std::size_t have = std::min<std::size_t>(static_cast<std::size_t>(e - p), 3);
        if (std::memcmp(p, bom, have) == 0) {
            if (have < 3 && !eof_) return outcome::more;
            if (have == 3) p += 3, pos_ += 3;
        }
        started_ = true;
    }
    // Lines of nothing but blanks are no records; they still count as lines.
    while (p == e || static_cast<unsigned char>(*p) <= ' ') {
        const char* q = p;
        while (q < e && (*q == ' ' || *q == '\t')) ++q;
        if (q == e) {
            if (!eof_) return outcome::more;
            pos_ = end_;
            return outcome::end;
        }
        if (*q == '\r') {
            if (q + 1 == e && !eof_) return outcome::more;
            if (q + 1 < e && q[1] == '\n') ++q;
        }
        if (*q != '\n') break;
        p = q + 1;
        pos_ = static_cast<std::size_t>(p - buf_.get());
        ++line_;
    }
    long line = line_;
    r.fields = 0;
    r.line = line_;
    for (;;) {
        std::size_t i = r.fields++;
        std::string_view value;
        if (p < e && *p == '"') {
            const char* q = p + 1;
            bool doubled = false;
            for (;;) {
                const char* x = static_cast<const char*>(std::memchr(q, '"', static_cast<std::size_t>(e - q)));
                if (!x) {
                    if (!eof_) return outcome::more;
                    malformed(r.line, "a quoted field without its closing quote");
                }
                if (x + 1 == e && !eof_) return outcome::more;
                line += std::count(q, x, '\n');
                if (x + 1 < e && x[1] == '"') {
                    if (i < kept_fields) {
                        if (!doubled) unquoted_[i].clear();
                        unquoted_[i].append(q, x + 1);
                    }
                    doubled = true;
                    q = x + 2;
                    continue;
                }
                if (i < kept_fields) {
                    if (doubled) {
                        unquoted_[i].append(q, x);
                        value = unquoted_[i];
                    } else {
                        value = std::string_view(q, static_cast<std::size_t>(x - q));
                    }
                }
                p = x + 1;
                break;
            }
            if (p < e && *p != ',' && *p != '\n' && *p != '\r')
                malformed(line, "text after the closing quote of field " + std::to_string(i + 1));
        } else {
            const char* q = p;
            while (q < e && *q != ',' && *q != '\n' && *q != '\r') {
                if (*q == '"') malformed(line, "a quote inside unquoted field " + std::to_string(i + 1));
                ++q;
            }
            if (i < kept_fields) value = std::string_view(p, static_cast<std::size_t>(q - p));
            p = q;
        }
        if (i < kept_fields) r.field[i] = value;
        if (p == e) {
            if (!eof_) return outcome::more;
            break;
        }
        if (*p == ',') {
            ++p;
            continue;
        }
        if (*p == '\r') {
            if (p + 1 == e && !eof_) return outcome::more;
            if (p + 1 == e || p[1] != '\n') malformed(line, "a carriage return that does not end the line");
            ++p;
        }
        ++p;  // the line feed
        ++line;
        break;
    }
    if (static_cast<std::size_t>(p - (buf_.get() + pos_)) > max_record) too_long();
    pos_ = static_cast<std::size_t>(p - buf_.get());
    line_ = line;
    return outcome::done;
}

}  // namespace gpmap
