#pragma once
#include <string>

#include "outbuf.h"
#include "sheet.h"

namespace gpmap {

// show for a sheet: its boundaries, size, projection, datum and operation,
// its paper's scale, and how far the linear grid would be off on it. Throws
// failure (status 1) for a sheet PROJ cannot build or use, naming the key.
int show_sheet(const sheet& s, const std::string& file, outbuf& out);

}  // namespace gpmap
