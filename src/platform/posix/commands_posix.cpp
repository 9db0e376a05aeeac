// The system commands carried out with Linux tools, and locking the session.
#include <pwd.h>
#include <unistd.h>

#include "platform/posix/native.h"
#include "platform/posix/spawn.h"

namespace tarvo::platform::posix {

namespace {

std::string userName() {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
    return std::to_string(getuid());
}

}  // namespace

Result<void> PosixCommandRunner::run(SystemCommand command) {
    console_.flush();
    // No default: GCC warns of a command left out here.
    switch (command) {
    case SystemCommand::ClearScreen:
        // Home the cursor, clear the screen and the scroll-back.
        return written("\x1b[H\x1b[2J\x1b[3J");
    case SystemCommand::MachineInformation:
        return written(machineReport());
    case SystemCommand::NetworkInformation:
        return written(networkReport());
    case SystemCommand::ShutDown:
        return runAndWait({"systemctl", "poweroff"});
    case SystemCommand::LogOff:
        return runAndWait({"loginctl", "terminate-user", userName()});
    }
    // Only a value cast from outside the list lands here.
    return failure("不支持的系统命令：" + std::to_string(static_cast<int>(command)));
}

Result<void> PosixCommandRunner::written(std::string_view text) {
    console_.write(text);
    console_.flush();
    return {};
}

Result<void> PosixLocker::lock() { return runAndWait({"loginctl", "lock-session"}); }

}  // namespace tarvo::platform::posix
