// locate: points measured on a map, read as CSV, written with their West
// longitude and North latitude.
#include "arith.h"
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

int run_locate(const std::string& map_file, const std::string& input, format f, const position_options& po) {
    loaded_map lm = read_map_file(map_file);
    if (lm.length != map_record_size)
        throw failure(status_bad_data, map_file,
                      std::to_string(lm.length) + " bytes long, not a " + std::to_string(map_record_size) +
                          "-byte map record");
    const mapdata& m = lm.map;

    input_file in(input);
    csv_reader reader(in.fd, in.name);
    outbuf out(1, "standard output");
    geo_area area{};
    if (!po.datum.empty()) area = map_area(m, map_file);
    position_writer writer(out, f, false, po, &area, ::isatty(in.fd) || ::isatty(1));
    writer.begin();

    auto bad = [&](long line, const std::string& problem) {
        throw failure(status_bad_data, in.name, "line " + std::to_string(line) + ": " + problem);
    };

    csv_reader::record r;
    bool first = true;
    while (reader.next(r)) {
        if (first && csv_reader::is_header(r, "name", "south", "east")) {
            first = false;
            continue;
        }
        first = false;
        if (r.fields != 3)
            bad(r.line, std::string(r.fields < 3 ? "a missing field: " : "a stray comma: ") + std::to_string(r.fields) +
                            (r.fields == 1 ? " field" : " fields") + " where name,south,east are 3");
        location p;
        if (!whole_number(r.field[1], p.HOMH))
            bad(r.line, "the distance from the South margin \"" + for_message(r.field[1]) +
                            "\" is not a whole number within 32 bits");
        if (!whole_number(r.field[2], p.HOMW))
            bad(r.line, "the distance from the East margin \"" + for_message(r.field[2]) +
                            "\" is not a whole number within 32 bits");
        if (!clean_utf8(r.field[0])) bad(r.line, "the name is not UTF-8 text without control characters");
        // The position before the programs truncate it to the second.
        double west = 0, north = 0;
        if (writer.wants_position()) {
            west = static_cast<double>(p.HOMW) * m.RATLO + m.ELONT;
            north = static_cast<double>(p.HOMH) * m.RATLT + m.SLATT;
        }
        try {
            ::locate(p, m.RATLO, m.RATLT, m.ELONT, m.SLATT);
        } catch (const fp_fault& e) {
            throw failure(status_bad_data, map_file,
                          "the map's ratios or boundaries give a floating-point fault (" + std::string(e.what()) +
                              ") at line " + std::to_string(r.line) + " of " + in.name +
                              "; gridpin-map show checks the map");
        }
        writer.row({r.field[0], {}, p.LDX, p.LMX, p.LSX, p.NDX, p.NMX, p.NSX, p.HOMW, p.HOMH}, west, north, r.line);
    }
    writer.end();
    return status_ok;
}

}  // namespace gpmap
