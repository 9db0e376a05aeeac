#pragma once
#include <string_view>

namespace tarvo::platform {

/// Runs one of the program's fixed system command lines ("cls", "systeminfo",
/// "ipconfig /all", "shutdown /s /t 0", "shutdown -l") on the same console and
/// waits for it. Never given user text. Failures are reported on the console only.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    virtual void run(std::string_view commandLine) = 0;
};

}  // namespace tarvo::platform
