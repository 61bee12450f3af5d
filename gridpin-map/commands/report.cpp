#include <cstdio>

#include "failure.h"
#include "text.h"

namespace gpmap {

// Problems are built from safe pieces already; the file name comes from the
// user and is escaped here, once for every message.
void report(const failure& f) {
    std::string line = "gridpin-map: " + shown(f.file) + ": " + f.what() + "\n";
    std::fputs(line.c_str(), stderr);
}

void warn(const std::string& file, long at, const std::string& problem) {
    std::string line = "gridpin-map: " + shown(file) + ": line " + std::to_string(at) + ": warning: " + problem + "\n";
    std::fputs(line.c_str(), stderr);
}

}  // namespace gpmap
