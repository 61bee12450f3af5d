#pragma once
// The printer stream. With GRIDPIN_PRINTER naming a file or a device, the
// bytes are appended there; otherwise they go to the print spooler as one
// raw job. Bytes pass unchanged: "\n" is one line feed.

namespace con {

// Sends one piece of a printout at once.
void prnprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Ends the printout: the spooler prints it as one job. False when it was
// not taken whole: the printer named could not be opened or took only part
// of it (full, or not ready), or the spooler could not be started or
// refused the job. A spooler still at work after 2 seconds has taken it.
bool prnend();

}  // namespace con
