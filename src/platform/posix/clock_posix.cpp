/*
 * Splits one reading of the system clock into local time, so the nanoseconds belong to the same
 * second.
 */
#include <ctime>

#include "platform/posix/native.h"

namespace tarvo::platform::posix {

LocalDateTime PosixClock::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min, local.tm_sec, ts.tv_nsec};
}

}  // namespace tarvo::platform::posix
