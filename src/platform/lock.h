#pragma once
#include "result.h"

namespace tarvo::platform {

/// Locks the user's session and returns at once.
class Locker {
public:
    virtual ~Locker() = default;
    /// Fails with the reason when the lock could not even be asked for; whether the system
    /// then locks is not looked at.
    virtual Result<void> lock() = 0;
};

}  // namespace tarvo::platform
