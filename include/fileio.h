#pragma once
// Plain file writes that either go through whole or say they did not.
#include <cstddef>

namespace con {

// Writes all n bytes, across short writes and interruptions; false on an error.
bool write_all(int fd, const void* bytes, std::size_t n);

// Opens /dev/null on whichever of descriptors 0, 1 and 2 the program was
// started without, so that no file it opens later takes their place and
// receives what is meant for standard output or standard error. Called first
// thing in main; aborts, as the C library does for a privileged program,
// when even /dev/null cannot be opened.
void open_standard_descriptors();

}  // namespace con
