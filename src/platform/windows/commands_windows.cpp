// The fixed command lines run through cmd.exe, and locking the session.
#include <windows.h>

#include <array>
#include <string>

#include "platform/windows/native.h"

namespace tarvo::platform::windows {

namespace {

/// Only these lines are ever run; anything else never reaches the interpreter.
constexpr std::array<std::string_view, 5> kFixedLines = {"cls", "systeminfo", "ipconfig /all",
                                                          "shutdown /s /t 0", "shutdown -l"};

/// cmd.exe from the system directory, never one found in the working directory.
std::wstring interpreterPath() {
    wchar_t dir[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return L"C:\\Windows\\System32\\cmd.exe";
    return std::wstring(dir, n) + L"\\cmd.exe";
}

}  // namespace

Result<void> CmdCommandRunner::run(std::string_view commandLine) {
    console_.flush();
    bool known = false;
    for (auto line : kFixedLines) known = known || line == commandLine;
    if (!known) return failure("不支持的系统命令：" + std::string(commandLine));
    const std::wstring application = interpreterPath();
    // /d: no AutoRun commands; /c: run the line and end.
    std::wstring arguments = L"cmd.exe /d /c " + widen(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The child inherits the console and the standard handles, so its output
    // lands where ours goes, after everything written so far.
    if (!CreateProcessW(application.c_str(), arguments.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return failure("无法启动命令解释器 cmd.exe（错误代码 " + std::to_string(GetLastError()) + "）");
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {};
}

WinLocker::WinLocker() : lock_(&::LockWorkStation) {}

// The result is not looked at: the menu is drawn again behind the lock screen.
Result<void> WinLocker::lock() {
    if (lock_) lock_();
    return {};
}

}  // namespace tarvo::platform::windows
