#pragma once
// Runs gridpin-map (or another program) in a folder of its own and collects
// what it did.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ptyscreen.h"

namespace mapt {

struct outcome {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out, err;
};

// Runs argv[0] with the arguments in dir, standard input fed from input.
outcome run(const std::string& dir, const std::vector<std::string>& argv, const std::string& input = "");

using pty::read_file;
using pty::write_file;
bool exists(const std::string& path);

// "p0", "p1", ...: the name of the i-th of many points a test makes.
std::string point_name(std::size_t i);

// A text's pieces between separators; a last separator ends the last piece.
std::vector<std::string> split(const std::string& s, char sep);
// cs2cs run in dir on (longitude, latitude) pairs of the system from, giving
// them back in that order in the system to; both systems take latitude first.
std::vector<std::pair<double, double>> cs2cs_lonlat(const std::string& dir, const std::string& from,
                                                    const std::string& to,
                                                    const std::vector<std::pair<double, double>>& lonlat);
// The rows of a CSV output without quoted fields, header dropped.
std::vector<std::vector<std::string>> rows(const std::string& csv);

// A new empty folder, removed with everything in it when the object goes.
struct temp_dir {
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    std::string path;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// A folder of its own holding a copy of the example map as demo-map, and
// gridpin-map run there.
class on_example_map : public ::testing::Test {
protected:
    temp_dir dir;
    std::string map = dir / "demo-map";
    void SetUp() override;
    outcome gm(std::vector<std::string> args, const std::string& input = "");
};

}  // namespace mapt
