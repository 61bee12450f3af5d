#pragma once
// The window the screens need.

namespace win {

// On a terminal whose window is smaller than the screens, says so on one
// plain line and waits until the window is made large enough or a key is
// pressed, which is then taken. Returns at once on anything else: a scripted
// run never waits.
void make_room(const char* program_name);

}  // namespace win
