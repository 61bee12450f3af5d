#pragma once
// The printer stream. With GRIDPIN_PRINTER naming a file or a device, the
// bytes are appended there; otherwise they go to the print spooler as one
// raw job. Bytes pass unchanged: "\n" is one line feed.

namespace con {

// Sends one piece of a printout at once.
void prnprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Ends the printout: the spooler prints it as one job. False when it could
// not be handed over: the printer named could not be opened, or no spooler
// could be started. What a started spooler does with the job is its own.
bool prnend();

}  // namespace con
