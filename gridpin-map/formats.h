#pragma once
// The three output formats of measured and exported points: CSV (RFC 4180),
// GeoJSON (RFC 7946) and GPX 1.1, each written as a stream of rows.
#include <cstdint>
#include <memory>
#include <string_view>

#include "outbuf.h"

namespace gpmap {

enum class format { csv, geojson, gpx };

// Throws std::invalid_argument for a name that is none of "csv", "geojson", "gpx".
format format_named(std::string_view name);

// One point: its name (UTF-8), the date it was entered (ISO 8601; only for
// dated writers), its result lines' numbers and its arc-second totals.
struct point_row {
    std::string_view name;
    std::string_view date;
    std::int64_t west_d, west_m, west_s;
    std::int64_t north_d, north_m, north_s;
    std::int64_t west_total, north_total;
    // With exact, the decimal degrees are these (longitude East positive), to
    // nine decimals, instead of those of the totals.
    bool exact = false;
    double longitude = 0, latitude = 0;
};

// One coordinate written out: its result line and its decimal degrees. Points
// on one map share few distinct totals, so each is formatted once and kept.
struct axis_text {
    std::int64_t total, d, m, s;
    bool filled = false;
    std::uint8_t line_size, degrees_size;
    char line[96];  // three numbers of up to 20 characters, the words, the label
    char degrees[24];
};

class axis_cache {
public:
    axis_cache(std::string_view label, bool negate);
    const axis_text& get(std::int64_t total, std::int64_t d, std::int64_t m, std::int64_t s);

private:
    static constexpr std::size_t slots = 4096;
    std::string_view label_;
    bool negate_;
    std::unique_ptr<axis_text[]> slot_;
};

// A CSV field as RFC 4180 has it: quoted when it holds a comma, a quote or a
// line break.
void csv_field(outbuf& out, std::string_view s);

class point_writer {
public:
    // A dated writer carries each point's date as well.
    point_writer(outbuf& out, format f, bool dated);
    void begin();
    void row(const point_row& p);
    void end();

private:
    void csv_row(const point_row& p);
    void geojson_row(const point_row& p);
    void gpx_row(const point_row& p);

    outbuf& out_;
    format format_;
    bool dated_;
    bool first_ = true;
    axis_cache west_, north_;
};

}  // namespace gpmap
