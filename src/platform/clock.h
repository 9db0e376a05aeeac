#pragma once
// Time: the local clock and a blocking wait.

namespace tarvo::platform {

/// A local wall-clock reading.
struct LocalDateTime {
    int year = 1970;
    int month = 1;       // 1..12
    int day = 1;         // 1..31
    int hour = 0;        // 0..23
    int minute = 0;      // 0..59
    int second = 0;      // 0..60
    long nanosecond = 0; // fraction of the second
};

/// The machine's local clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalDateTime now() = 0;
};

/// A blocking wait; fractions of a second allowed.
class Pauser {
public:
    virtual ~Pauser() = default;
    virtual void pause(double seconds) = 0;
};

}  // namespace tarvo::platform
