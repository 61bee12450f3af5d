#pragma once
// The wording of the title screens and the sign-offs: the texts a maker puts
// its name to. The layout around them is fixed; these lines are not.
#include <string_view>

namespace wording {

// Title screen, second box: exactly 50 characters.
inline constexpr char credit[] = "Written by the GRIDPIN project for GRIDPIN PROJECT";

// Title screen, third box: exactly 33 characters each.
inline constexpr char version2[] = "     GRIDPIN Version 2.0, 2026   ";
inline constexpr char version3[] = "  Version 3.0 Demonstration 2026 ";

// The maker's name between arrows, its first word bold and blinking, its
// second bold.
#define GRIDPIN_MAKER "\x10 \033[1m\033[5mGRIDPIN\033[0m \033[1mPROJECT\033[0m \x11"

inline constexpr char signoff2[2][96] = {
    "GRIDPIN version 2.0, 2026, by the GRIDPIN project. " GRIDPIN_MAKER ".",
    "GRIDPIN Project, 1 Example Street, Exampletown 00000.",
};

inline constexpr char signoff3[5][96] = {
    "  GRIDPIN version 3.0, 2026, by the GRIDPIN project. " GRIDPIN_MAKER,
    "  GRIDPIN Project, 1 Example Street, Exampletown 00000.",
    "  This is the demonstration version, released December 2026.",
    "  Developed with the GNU C++ compiler.",
    "  Use and alter it under the MIT licence.",
};

#undef GRIDPIN_MAKER

// The notice keeps the length of the line it replaced, so the sign-off's
// layout stays as it was.
static_assert(std::string_view(signoff3[4]).size() == 41);

static_assert(std::string_view(credit).size() == 50);
static_assert(std::string_view(version2).size() == 33);
static_assert(std::string_view(version3).size() == 33);

}  // namespace wording
