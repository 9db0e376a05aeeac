#pragma once
// Tests that hold a lock against the store need not sit out its full 5-second wait: the wait is
// the same code whatever its length.
#include <chrono>

#include "sqliteHelper.h"

namespace tarvo::testing {

inline constexpr std::chrono::milliseconds kShortBusyTimeout{300};

/// Shortens the shared store's wait on another process's lock for a scope, then puts it back.
class ShortBusyTimeout {
public:
    ShortBusyTimeout() : previous_(sqlh.busyTimeout()) { sqlh.setBusyTimeout(kShortBusyTimeout); }
    ~ShortBusyTimeout() { sqlh.setBusyTimeout(previous_); }
    ShortBusyTimeout(const ShortBusyTimeout&) = delete;
    ShortBusyTimeout& operator=(const ShortBusyTimeout&) = delete;

private:
    std::chrono::milliseconds previous_;
};

}  // namespace tarvo::testing
