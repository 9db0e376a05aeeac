#pragma once

namespace tarvo::platform {

/// A blocking wait; fractions of a second allowed.
class Pauser {
public:
    virtual ~Pauser() = default;
    virtual void pause(double seconds) = 0;
};

}  // namespace tarvo::platform
