// The processors of this process's affinity mask (start /affinity, job objects), and the memory
// left as the system counts it.
#include <windows.h>

#include <algorithm>
#include <bitset>

#include "platform/processors.h"

namespace tarvo::platform {

int usableProcessors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<int>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
    return std::max(1, static_cast<int>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)));
}

MemoryRoom memoryRoom() {
    MemoryRoom room;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) {
        room.free = status.ullAvailPhys;
        // An allocation fails when the commit limit (memory and page file) is reached, long before
        // a 64-bit process runs out of addresses.
        room.addressSpace = std::min<std::uint64_t>(status.ullAvailVirtual, status.ullAvailPageFile);
    }
    room.perThread = 1024 * 1024;  // the default stack a thread reserves
    return room;
}

}  // namespace tarvo::platform
