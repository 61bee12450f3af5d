// locate: points measured on a map, read as CSV, written with their West
// longitude and North latitude.
#include "arith.h"

#include <unistd.h>

#include <cmath>
#include <cstdint>

#include "commands.h"
#include "csv.h"
#include "failure.h"
#include "inputfile.h"
#include "mapfile.h"
#include "positions.h"
#include "maprecord.h"
#include "text.h"
#include "wholenumber.h"

namespace gpmap {

namespace {

// The greatest whole distance within a size; a size that is no number
// leaves every point on the map (show names such a map).
std::int64_t margin(float size) {
    if (std::isnan(size) || size >= 4294967296.0f) return INT64_MAX;
    return static_cast<std::int64_t>(std::floor(size));
}

// A point beyond the margins, in words.
[[gnu::noinline]] std::string off_map(const csv_reader::record& r, const location& p, const mapdata& m) {
    return "\"" + for_message(r.field[0]) + "\" at " + std::to_string(p.HOMH) + " from the South margin, " +
           std::to_string(p.HOMW) + " from the East margin, is off the map (" + number_text(m.CMW) + " wide, " +
           number_text(m.CMH) + " high)";
}

}  // namespace

int run_locate(const locate_options& o, outbuf& out) {
    loaded_map lm = read_map_file(o.map);
    if (lm.length != map_record_size)
        throw failure(status_bad_data, o.map,
                      std::to_string(lm.length) + " bytes long, not a " + std::to_string(map_record_size) +
                          "-byte map record");
    const mapdata& m = lm.map;

    // The margins as whole distances: a point beyond them is off the map.
    const std::int64_t width = margin(m.CMW), height = margin(m.CMH);

    input_file in(o.input);
    csv_reader reader(in.fd, in.name);
    if (out.interactive()) reader.flush_before_reading(out);
    geo_area area{};
    if (!o.position.datum.empty()) area = map_area(m, o.map);
    position_writer writer(out, o.output_format, false, o.position, &area, ::isatty(in.fd) || ::isatty(1), in.name);
    writer.begin();

    // Points held for a batch go out before the error: output up to the
    // first bad line.
    auto bad = [&](long line, const std::string& problem) {
        writer.flush();
        throw failure(status_bad_data, in.name, "line " + std::to_string(line) + ": " + problem);
    };
    auto next = [&](csv_reader::record& r) { return next_or_flush(writer, [&] { return reader.next(r); }); };

    const grid g = grid_of(m.RATLO, m.RATLT, m.ELONT, m.SLATT);
    // One row for every point: only what differs is set for each.
    point_row row{};
    row.from_totals = true;
    csv_reader::record r;
    bool first = true;
    std::string warning;
    while (next(r)) {
        if (first && csv_reader::is_header(r, "name", "south", "east")) {
            first = false;
            continue;
        }
        first = false;
        if (r.fields != 3)
            bad(r.line, std::string(r.fields < 3 ? "a missing field: " : "a stray comma: ") + std::to_string(r.fields) +
                            (r.fields == 1 ? " field" : " fields") + " where name,south,east are 3");
        location p;
        if (!padded_whole_number(r.field[1], p.HOMH))
            bad(r.line, "the distance from the South margin \"" + for_message(r.field[1]) +
                            "\" is not a whole number within 32 bits");
        if (!padded_whole_number(r.field[2], p.HOMW))
            bad(r.line, "the distance from the East margin \"" + for_message(r.field[2]) +
                            "\" is not a whole number within 32 bits");
        // A plain name, as the reader tells, holds nothing to find.
        if (text_fault f = r.plain_first ? text_fault{} : first_fault(r.field[0])) bad(r.line, "the name " + describe(f));
        warning.clear();
        if (p.HOMH < 0 || p.HOMH > height || p.HOMW < 0 || p.HOMW > width) {
            warning = off_map(r, p, m);
            if (o.strict) bad(r.line, warning);
        }
        // The position before the programs truncate it to the second.
        double west = 0, north = 0;
        if (writer.wants_position()) {
            west = static_cast<double>(p.HOMW) * m.RATLO + m.ELONT;
            north = static_cast<double>(p.HOMH) * m.RATLT + m.SLATT;
        }
        try {
            // The totals alone: the writer splits a total when it meets a new one.
            locate_totals_inline(p, g);
        } catch (const fp_fault& e) {
            writer.flush();  // the points before it are good: output up to this line
            throw failure(status_bad_data, o.map,
                          "the map's ratios or boundaries give a floating-point fault (" + std::string(e.what()) +
                              ") at line " + std::to_string(r.line) + " of " + shown(in.name) +
                              "; gridpin-map show checks the map");
        }
        row.name = r.field[0];
        row.plain_name = r.plain_first;
        row.west_total = p.HOMW;
        row.north_total = p.HOMH;
        writer.row(row, west, north, r.line, warning);
    }
    writer.end();
    return status_ok;
}

}  // namespace gpmap
