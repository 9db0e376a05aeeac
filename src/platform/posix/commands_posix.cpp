// The fixed command lines carried out with Linux stand-ins, and locking the session.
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

Result<void> PosixCommandRunner::run(std::string_view commandLine) {
    console_.flush();
    if (commandLine == "cls") {
        // Home the cursor, clear the screen and the scroll-back.
        console_.write("\x1b[H\x1b[2J\x1b[3J");
    } else if (commandLine == "systeminfo") {
        console_.write(machineReport());
    } else if (commandLine == "ipconfig /all") {
        console_.write(networkReport());
    } else if (commandLine == "shutdown /s /t 0") {
        return runAndWait({"systemctl", "poweroff"});
    } else if (commandLine == "shutdown -l") {
        return runAndWait({"loginctl", "terminate-user", userName()});
    } else {
        return failure("不支持的系统命令：" + std::string(commandLine));
    }
    console_.flush();
    return {};
}

Result<void> PosixLocker::lock() { return runAndWait({"loginctl", "lock-session"}); }

}  // namespace tarvo::platform::posix
