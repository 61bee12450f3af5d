#pragma once
// The boxed look of the screens.
#include <cstdint>

// A double-line frame with a blank inside: left column x, top row y, l columns
// and h rows inside. The cursor ends just right of the bottom-right corner.
void tbox(std::int16_t x, std::int16_t y, std::int16_t l, std::int16_t h);

// curs(1) hides the text cursor, curs(0) shows it again.
void curs(std::int16_t Z);
