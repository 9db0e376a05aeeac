#pragma once
// The system's own commands: the fixed operations the screens ask for (clearing the screen, the
// reports, log-off, shutdown) and locking the session.
#include "result.h"

namespace tarvo::platform {

/// The operations a screen may ask the system for. Each platform knows how it carries each one
/// out; no screen ever hands over a command line of its own.
enum class SystemCommand {
    ClearScreen,         // the console cleared, the cursor at its top left
    MachineInformation,  // the machine's configuration written to the console
    NetworkInformation,  // the settings of every network adapter written to the console
    ShutDown,            // shutdown of the machine starts at once
    LogOff,              // the current user is logged off
};

/// Carries out one of the system commands on the same console and waits for it. What the
/// command prints goes to the console; a command that could not be run fails with the reason,
/// for the screen to show.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    virtual Result<void> run(SystemCommand command) = 0;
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
