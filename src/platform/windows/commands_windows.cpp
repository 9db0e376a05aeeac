// The system commands as the command lines cmd.exe runs, and locking the session.
#include <windows.h>

#include <string>

#include "platform/windows/native.h"

namespace tarvo::platform::windows {

namespace {

/// cmd.exe from the system directory, never one found in the working directory.
std::wstring interpreterPath() {
    wchar_t dir[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return L"C:\\Windows\\System32\\cmd.exe";
    return std::wstring(dir, n) + L"\\cmd.exe";
}

}  // namespace

std::wstring_view commandLineOf(SystemCommand command) {
    switch (command) {
    case SystemCommand::ClearScreen:
        return L"cls";
    case SystemCommand::MachineInformation:
        return L"systeminfo";
    case SystemCommand::NetworkInformation:
        return L"ipconfig /all";
    case SystemCommand::ShutDown:
        return L"shutdown /s /t 0";
    case SystemCommand::LogOff:
        return L"shutdown -l";
    }
    return {};  // only a value cast from outside the list lands here
}

Result<void> CmdCommandRunner::run(SystemCommand command) {
    console_.flush();
    const std::wstring_view line = commandLineOf(command);
    if (line.empty()) return failure("不支持的系统命令：" + std::to_string(static_cast<int>(command)));
    const std::wstring application = interpreterPath();
    // /d: no AutoRun commands; /c: run the line and end.
    std::wstring arguments = L"cmd.exe /d /c " + std::wstring(line);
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
