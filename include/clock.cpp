/*
 * Pauses for whole seconds and reads the local date through POSIX calls.
 */
#include <cerrno>
#include <ctime>

#include "console.h"

namespace con {

void sleep(unsigned seconds) {
    flush();
    timespec left = {static_cast<time_t>(seconds), 0};
    // After a signal, left holds the unslept time, so the wait resumes.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void getdate(date* d) {
    std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    d->da_year = static_cast<std::int16_t>(local.tm_year + 1900);
    d->da_day = static_cast<std::int8_t>(local.tm_mday);
    // tm_mon counts from 0: January becomes 1.
    d->da_mon = static_cast<std::int8_t>(local.tm_mon + 1);
}

}  // namespace con
