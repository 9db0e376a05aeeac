/*
 * Maps exact Windows-style command lines to Linux work: screen clearing and reports are written to
 * the console, while power-off and log-off run external tools. Any other spelling, even an extra
 * space, ends in the error message.
 */
#include <pwd.h>
#include <unistd.h>

#include "platform/posix/native.h"
#include "platform/posix/reports.h"
#include "platform/posix/spawn.h"

namespace tarvo::platform::posix {

namespace {

std::string userName() {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
    // An account without a passwd entry is named by its number, such as 1000.
    return std::to_string(getuid());
}

}  // namespace

void PosixCommandRunner::run(std::string_view commandLine) {
    // Text still buffered has to go out before a started tool can print its own.
    console_.flush();
    std::string error;
    bool started = true;
    if (commandLine == "cls") {
        // Home the cursor, clear the screen and the scroll-back.
        console_.write("\x1b[H\x1b[2J\x1b[3J");
    } else if (commandLine == "systeminfo") {
        console_.write(machineReport());
    } else if (commandLine == "ipconfig /all") {
        console_.write(networkReport());
    } else if (commandLine == "shutdown /s /t 0") {
        started = runAndWait({"systemctl", "poweroff"}, &error);
    } else if (commandLine == "shutdown -l") {
        started = runAndWait({"loginctl", "terminate-user", userName()}, &error);
    } else {
        error = "不支持的系统命令：" + std::string(commandLine);
        started = false;
    }
    if (!started) console_.write(error + "\n");
    console_.flush();
}

}  // namespace tarvo::platform::posix
