#pragma once
// The system's own commands: the fixed command lines the screens run (clearing the screen, the
// reports, log-off, shutdown) and locking the session.
#include <string_view>

#include "result.h"

namespace tarvo::platform {

/// Runs one of the program's fixed system command lines ("cls", "systeminfo",
/// "ipconfig /all", "shutdown /s /t 0", "shutdown -l") on the same console and
/// waits for it. Never given user text. What the command prints goes to the console; a
/// command that could not be run fails with the reason, for the screen to show.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    virtual Result<void> run(std::string_view commandLine) = 0;
};

/// Locks the user's session and returns at once.
class Locker {
public:
    virtual ~Locker() = default;
    /// Fails with the reason when the lock could not even be asked for; whether the system
    /// then locks is not looked at.
    virtual Result<void> lock() = 0;
};

}  // namespace tarvo::platform
