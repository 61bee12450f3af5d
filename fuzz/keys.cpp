// The key decoder over any byte stream. Terminals hand over a key's bytes in
// pieces of any size, so the keys must come out the same however the stream
// is cut, and a sequence must be taken whole or not at all.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "keydecode.h"

namespace {

// The decoder holds a key at most this long while it waits for the rest.
constexpr std::size_t longest_wait = 32;

struct key {
    std::size_t at, used;
    int count, c0, c1;
    bool operator==(const key&) const = default;
};

[[noreturn]] void fail(const char* what, std::size_t at) {
    std::fprintf(stderr, "keys: %s at byte %zu\n", what, at);
    std::abort();
}

bool scan_code(int c) {
    using namespace keys;
    return c == 3 || (c >= F1 && c <= F10) || c == Home || c == Up || c == PgUp || c == Left ||
           c == Right || c == End || c == Down || c == PgDn || c == Ins || c == Del || c == F11 || c == F12;
}

// Checks one decoded key taken from b[0..n).
void check(const keys::decoded& k, const unsigned char* b, std::size_t n, std::size_t at) {
    if (!k.complete) fail("incomplete result accepted", at);
    if (k.used < 1 || k.used > n) fail("used outside 1..n", at);
    if (k.count < 0 || k.count > 2) fail("count outside 0..2", at);
    if (k.count == 1 && (k.codes[0] < 1 || k.codes[0] > 255)) fail("character code outside 1..255", at);
    if (k.count == 2 && (k.codes[0] != 0 || !scan_code(k.codes[1]))) fail("not an extended key", at);
    if (b[0] < 0x80 && b[0] != 0x1b && k.used != 1) fail("a plain byte took more than itself", at);
    // A control sequence ends at its final byte; stopping anywhere else
    // leaves its parameters to be read as typed characters.
    if (b[0] == 0x1b && k.used >= 2 && k.used < n && k.used < longest_wait) {
        unsigned char last = b[k.used - 1], next = b[k.used];
        bool ended = last >= 0x40 && last <= 0x7e && k.used >= 3;
        // After an intermediate byte only intermediates and the final byte
        // may follow; anything else breaks the sequence off.
        bool intermediate = last >= 0x20 && last <= 0x2f;
        bool could_continue = next >= 0x20 && next <= (intermediate ? 0x2f : 0x3f);
        bool broken_off = !could_continue;
        if (!ended && !broken_off) fail("a sequence split before its final byte", at);
    }
}

// Decodes the whole stream, with the bytes available up to each cut at a
// time: more are asked for while the decoder waits, and at the very end it is
// told that nothing more will come.
std::vector<key> decode_stream(const unsigned char* b, std::size_t n, const std::vector<std::size_t>& cuts) {
    std::vector<key> keys;
    std::size_t pos = 0, avail = 0, next_cut = 0;
    auto grow = [&] {
        while (next_cut < cuts.size() && cuts[next_cut] <= avail) ++next_cut;
        avail = next_cut < cuts.size() ? cuts[next_cut++] : n;
    };
    while (pos < n) {
        if (avail == pos) grow();
        keys::decoded k = keys::decode(b + pos, avail - pos, true);
        while (!k.complete) {
            if (avail - pos > longest_wait) fail("waits for more than a key can hold", pos);
            if (avail == n) {
                k = keys::decode(b + pos, avail - pos, false);
                break;
            }
            grow();
            k = keys::decode(b + pos, avail - pos, true);
        }
        check(k, b + pos, avail - pos, pos);
        keys.push_back({pos, k.used, k.count, k.codes[0], k.count == 2 ? k.codes[1] : 0});
        pos += k.used;
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks where the stream is cut; the rest is the stream.
    if (size < 2) return 0;
    unsigned seed = data[0];
    const unsigned char* b = data + 1;
    std::size_t n = size - 1;

    std::vector<std::size_t> whole;
    std::vector<key> expected = decode_stream(b, n, whole);

    std::vector<std::size_t> cuts;
    std::size_t step = 1 + seed % 7;
    for (std::size_t c = step; c < n; c += step + (c * seed) % 5) cuts.push_back(c);
    if (decode_stream(b, n, cuts) != expected) fail("keys differ when the stream arrives in pieces", 0);

    // Byte by byte, as a terminal in key mode delivers them.
    std::vector<std::size_t> each;
    for (std::size_t c = 1; c < n; ++c) each.push_back(c);
    if (decode_stream(b, n, each) != expected) fail("keys differ when the stream arrives byte by byte", 0);
    return 0;
}
