#pragma once

namespace tarvo::platform {

/// Locks the user's session; returns at once, the result is not looked at.
class Locker {
public:
    virtual ~Locker() = default;
    virtual void lock() = 0;
};

}  // namespace tarvo::platform
