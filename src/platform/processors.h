#pragma once
// How much work the machine lets the program do at once.
#include <cstdint>
#include <optional>

namespace tarvo::platform {

/// The processors this process may run on (its affinity, as `taskset` or a job object sets it);
/// at least 1.
int usableProcessors();

/// How much more memory the program may take now, as far as the system tells; a value it does
/// not tell is left empty. In bytes.
struct MemoryRoom {
    /// Memory the machine can still give without pushing other programs out.
    std::optional<std::uint64_t> free;
    /// What this process may still map (or commit) under its own limit.
    std::optional<std::uint64_t> addressSpace;
    /// What each thread started now takes of addressSpace before it does any work (its stack, its
    /// own heap's reserve).
    std::uint64_t perThread = 0;
};

MemoryRoom memoryRoom();

}  // namespace tarvo::platform
