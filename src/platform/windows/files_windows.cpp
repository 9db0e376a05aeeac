/*
 * Finds the folder of the running program and the holidays data beneath it; an empty path stands
 * for not found.
 */
#include <windows.h>

#include <system_error>

#include "platform/windows/native.h"

namespace tarvo::platform {

std::filesystem::path programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        // A truncated name returns the full buffer size, so only a smaller n is complete. A result
        // of 260 in 260 characters retries with 520.
        if (n < path.size()) {
            path.resize(n);
            return std::filesystem::path(path).parent_path();
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

// The system always names the running module.
void rememberStartedAs(const char*) noexcept {}

namespace windows {

std::filesystem::path WinDataFolders::holidays() {
    const auto here = programFolder();
    if (here.empty()) return {};  // never relative to the working directory
    const auto folder = here / L"holidays";
    // With ec, a failed lookup counts as no folder instead of throwing.
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec) ? folder : std::filesystem::path();
}

}  // namespace windows

}  // namespace tarvo::platform
