// make: a map file from its entries, with the derived fields exactly as
// gridpin2's dms and calc store them.
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "arith.h"
#include "writefile.h"
#include "commands.h"
#include "entry.h"
#include "failure.h"
#include "mapshape.h"
#include "maprecord.h"
#include "text.h"

namespace gpmap {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// The decimal form floating entry reads, and nothing around it: the entry
// would quietly take "12abc" as 12, which a command line should not.
bool wholly_decimal(const std::string& s) {
    std::size_t i = 0, n = s.size(), digits = 0;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < n && digit(s[i])) ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && digit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        if (i == n || !digit(s[i])) return false;
        while (i < n && digit(s[i])) ++i;
    }
    return i == n;
}

// Whether the digits before any exponent are all zero.
bool written_zero(const std::string& s) {
    for (char c : s) {
        if (c == 'e' || c == 'E') break;
        if (c >= '1' && c <= '9') return false;
    }
    return true;
}

struct entries {
    const std::string& file;

    [[noreturn]] void bad(const std::string& problem) const { throw failure(status_usage, file, problem); }

    float number(const char* what, const std::string& text) const {
        if (!wholly_decimal(text)) bad(std::string(what) + ": \"" + for_message(text) + "\" is not a number");
        float v;
        try {
            v = float_entry(text.c_str());
        } catch (const fp_fault&) {
            bad(std::string(what) + ": " + text + " does not fit a 32-bit float");
        }
        // Too small to be told from zero, or held only without full precision.
        if (!written_zero(text) && std::fpclassify(v) != FP_NORMAL)
            bad(std::string(what) + ": " + text + " is too small for a 32-bit float");
        return v;
    }

    void boundary(const char* what, const std::vector<std::string>& dms_text, float& D, float& M, float& S,
                  float& total) const {
        std::string name(what);
        D = number((name + " degrees").c_str(), dms_text.at(0));
        M = number((name + " minutes").c_str(), dms_text.at(1));
        S = number((name + " seconds").c_str(), dms_text.at(2));
        try {
            total = dms(D, M, S);
        } catch (const fp_fault&) {
            bad(name + " boundary " + dms_text[0] + " " + dms_text[1] + " " + dms_text[2] +
                " in arc-seconds does not fit a 32-bit float");
        }
    }
};

}  // namespace

int run_make(const make_options& o) {
    entries in{o.file};
    // A map is a file to be read again; standard output is no place for one.
    if (o.file == "-")
        throw failure(status_usage, "make",
                      "\"-\" would be standard output, but a map is written only to a file: name one");
    mapdata map{};

    std::string desc;
    try {
        desc = utf8_to_cp437(o.desc);
    } catch (const std::invalid_argument& e) {
        in.bad(std::string("--desc ") + e.what());
    }
    if (desc.size() >= sizeof map.DESC)
        in.bad("--desc has " + std::to_string(desc.size()) + " characters; a map description has at most " +
               std::to_string(sizeof map.DESC - 1));
    std::memcpy(map.DESC, desc.data(), desc.size());

    in.boundary("--east", o.east, map.ELOND, map.ELONM, map.ELONS, map.ELONT);
    in.boundary("--west", o.west, map.WLOND, map.WLONM, map.WLONS, map.WLONT);
    in.boundary("--north", o.north, map.NLATD, map.NLATM, map.NLATS, map.NLATT);
    in.boundary("--south", o.south, map.SLATD, map.SLATM, map.SLATS, map.SLATT);
    map.CMW = in.number("--width", o.width);
    map.CMH = in.number("--height", o.height);
    std::vector<shape_problem> problems = shape_problems(map, true);
    if (!problems.empty()) in.bad(problems[0].field + ": " + problems[0].problem);
    try {
        calc(map.ELONT, map.WLONT, map.NLATT, map.SLATT, map.CMW, map.CMH, map.LONT, map.LATT, map.RATLO, map.RATLT);
    } catch (const fp_fault&) {
        in.bad("the extents or scale ratios of these boundaries and size do not fit a 32-bit float");
    }

    unsigned char bytes[map_record_size];
    encode_map(map, bytes);
    write_whole_file(o.file, bytes, sizeof bytes, o.force);
    return status_ok;
}

}  // namespace gpmap
