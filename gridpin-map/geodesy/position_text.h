#pragma once
// A position as the result lines show it, in any hemisphere:
// "151 degrees 12 minutes 3 seconds East.", "33 degrees 52 minutes 10 seconds South."
#include <string>

namespace gpmap {

// Truncated to the whole second, as the console programs show West and
// North. A point on the meridian or the equator is East or North.
std::string longitude_text(double degrees);
std::string latitude_text(double degrees);

}  // namespace gpmap
