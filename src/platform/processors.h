#pragma once
// How much work the machine lets the program do at once.

namespace tarvo::platform {

/// The processors this process may run on (its affinity, as `taskset` or a job object sets it);
/// at least 1.
int usableProcessors();

}  // namespace tarvo::platform
