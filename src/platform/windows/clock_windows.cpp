// Time: the local clock and a blocking wait.
#include <windows.h>

#include <cmath>

#include "platform/windows/native.h"

namespace tarvo::platform::windows {

LocalDateTime WinClock::now() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return LocalDateTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds * 1000000L};
}


void WinPauser::pause(double seconds) {
    if (!(seconds > 0)) return;
    // Sleep takes milliseconds below INFINITE; longer waits go in slices.
    double ms = std::ceil(seconds * 1000.0);
    constexpr double slice = 24.0 * 3600.0 * 1000.0;
    while (ms > 0) {
        const double now = ms > slice ? slice : ms;
        Sleep(static_cast<DWORD>(now));
        ms -= now;
    }
}

}  // namespace tarvo::platform::windows
