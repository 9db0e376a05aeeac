/*
 * Reads the local wall-clock time, scaling milliseconds to nanoseconds: 250 becomes 250000000.
 */
#include <windows.h>

#include "platform/windows/native.h"

namespace tarvo::platform::windows {

LocalDateTime WinClock::now() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return LocalDateTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds * 1000000L};
}

}  // namespace tarvo::platform::windows
