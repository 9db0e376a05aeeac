// The processors of this process's affinity mask, which taskset and cgroups' cpusets narrow.
#include <sched.h>
#include <unistd.h>

#include <algorithm>

#include "platform/processors.h"

namespace tarvo::platform {

int usableProcessors() {
#ifdef CPU_COUNT
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

}  // namespace tarvo::platform
