// The processors of this process's affinity mask, which taskset and cgroups' cpusets narrow, and
// the memory left: the kernel's estimate of what it can give, and the address-space limit
// (prlimit --as, ulimit -v).
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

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

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

/// MemAvailable of /proc/meminfo (Linux 3.14 and later), in bytes.
std::optional<std::uint64_t> availableMemory() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (in >> key >> kib >> unit)
        if (key == "MemAvailable:") return kib * 1024;
    return std::nullopt;
}

/// The address space this process has mapped, from the first field of /proc/self/statm (pages).
std::optional<std::uint64_t> mappedNow() {
    std::ifstream in("/proc/self/statm");
    std::uint64_t pages = 0;
    if (!(in >> pages)) return std::nullopt;
    const long page = sysconf(_SC_PAGESIZE);
    return pages * static_cast<std::uint64_t>(page > 0 ? page : 4096);
}

}  // namespace

MemoryRoom memoryRoom() {
    MemoryRoom room;
    room.free = availableMemory();
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const std::uint64_t most = limit.rlim_cur;
        const std::uint64_t used = mappedNow().value_or(most);
        room.addressSpace = most > used ? most - used : 0;
    }
    // A new thread's stack is as large as the stack limit (8 MiB when there is none), and glibc
    // reserves 64 MiB of address space for the heap of each thread that allocates.
    rlimit stack{};
    const std::uint64_t stackBytes = getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY && stack.rlim_cur > 0
                                         ? static_cast<std::uint64_t>(stack.rlim_cur)
                                         : 8 * kMiB;
#ifdef __GLIBC__
    room.perThread = stackBytes + 64 * kMiB;
#else
    room.perThread = stackBytes;
#endif
    return room;
}

}  // namespace tarvo::platform
