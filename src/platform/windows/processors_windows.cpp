// The processors of this process's affinity mask (start /affinity, job objects).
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

}  // namespace tarvo::platform
