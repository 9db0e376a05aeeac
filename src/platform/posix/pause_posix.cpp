#include <cerrno>
#include <cmath>
#include <ctime>

#include "platform/posix/native.h"

namespace tarvo::platform::posix {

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
