// Time: the local clock and a blocking wait.
#include <cerrno>
#include <cmath>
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

// A plain nanosleep: it is what time-scaling test tools intercept.
void PosixPauser::pause(double seconds) {
    if (!(seconds > 0)) return;
    timespec request{};
    request.tv_sec = static_cast<time_t>(std::floor(seconds));
    request.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
    timespec remaining{};
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR) request = remaining;
}

}  // namespace tarvo::platform::posix
