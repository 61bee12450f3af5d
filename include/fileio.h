#pragma once
// Plain file writes that either go through whole or say they did not.
#include <cstddef>

namespace con {

// Writes all n bytes, across short writes and interruptions; false on an error.
bool write_all(int fd, const void* bytes, std::size_t n);

}  // namespace con
