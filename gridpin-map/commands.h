#pragma once
// The commands. Each returns its exit status or throws failure.
#include <string>
#include <vector>

#include "formats.h"
#include "positions.h"

namespace gpmap {

struct make_options {
    std::string file;
    std::string desc;
    std::vector<std::string> east, west, north, south;  // degrees, minutes, seconds as typed
    std::string width, height;
    bool force = false;
};

int run_make(const make_options& o);
int run_show(const std::string& file);
// input "-" is standard input.
int run_locate(const std::string& map_file, const std::string& input, format f, const position_options& po);
struct pin_options {
    std::string map;
    std::string input = "-";
    std::string datum;  // the map's; the input is then WGS 84
};
int run_pin(const pin_options& o);

struct worldfile_options {
    std::string map;
    std::string image;  // the scan; empty: files named after the map
    std::string datum;
    double dpi = 0;
    std::vector<long> pixels;  // width, height
    bool force = false;
};
int run_worldfile(const worldfile_options& o);

int run_export(const std::string& coord_file, format f, const position_options& po = {});

}  // namespace gpmap
