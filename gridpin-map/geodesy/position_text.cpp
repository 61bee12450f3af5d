#include "position_text.h"

#include <cmath>

namespace gpmap {

namespace {

std::string line(double degrees, const char* positive, const char* negative) {
    // A hundred-thousandth of a second (a third of a millimetre on the
    // ground) over the truncation: decimal degrees that stand for a whole
    // second, nine decimals or a double, are often a rounding below it.
    auto total = static_cast<long long>(std::floor(std::fabs(degrees) * 3600 + 1e-5));
    const char* hemisphere = degrees < 0 && total > 0 ? negative : positive;
    return std::to_string(total / 3600) + " degrees " + std::to_string(total / 60 % 60) + " minutes " +
           std::to_string(total % 60) + " seconds " + hemisphere + ".";
}

}  // namespace

std::string longitude_text(double degrees) { return line(degrees, "East", "West"); }
std::string latitude_text(double degrees) { return line(degrees, "North", "South"); }

}  // namespace gpmap
