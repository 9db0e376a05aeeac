/*
 * Fetches the program's arguments from the wide command line and writes UTF-8 text to standard
 * output or error, as UTF-16 when that is a console.
 */
#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "platform/command_line.h"
#include "platform/windows/wide.h"

namespace tarvo::platform {

std::vector<std::string> commandLineArguments(int, char**) {
    std::vector<std::string> args;
    int count = 0;
    // CommandLineToArgvW returns one block, strings included, so a single LocalFree releases it.
    struct LocalFreer {
        void operator()(LPWSTR* p) const { LocalFree(p); }
    };
    const std::unique_ptr<LPWSTR, LocalFreer> wide(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!wide) return args;
    // Index 0 is the program name: "app a b" gives "a" and "b".
    for (int i = 1; i < count; ++i) args.push_back(windows::narrow(wide.get()[i]));
    return args;
}

void writeStandardStream(std::string_view utf8, bool toError) {
    const HANDLE h = GetStdHandle(toError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    // GetConsoleMode fails for a file or pipe, which sends those to WriteFile below.
    if (GetConsoleMode(h, &mode)) {
        // A console shows UTF-16 right whatever its code page.
        const std::wstring wide = windows::widen(utf8);
        DWORD written = 0;
        WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    // Redirected: the UTF-8 bytes as they are.
    DWORD written = 0;
    WriteFile(h, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

}  // namespace tarvo::platform
