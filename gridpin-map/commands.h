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
int run_export(const std::string& coord_file, format f, const position_options& po = {});

}  // namespace gpmap
