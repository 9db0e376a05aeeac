#include <windows.h>

#include <system_error>

#include "platform/windows/native.h"

namespace tarvo::platform {

namespace {

struct Handle {
    HANDLE h;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

}  // namespace

FileReadError readRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string* bytes) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return FileReadError::NotRegular;
    }
    const Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.h == INVALID_HANDLE_VALUE) return FileReadError::CannotOpen;
    // Devices (CON, NUL, COM1) and pipes are not files on a disk.
    if (GetFileType(file.h) != FILE_TYPE_DISK) return FileReadError::NotRegular;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.h, &size)) return FileReadError::ReadFailed;
    if (size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > maxBytes) return FileReadError::TooLarge;
    bytes->clear();
    bytes->reserve(static_cast<std::size_t>(size.QuadPart));
    char chunk[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file.h, chunk, sizeof chunk, &n, nullptr)) return FileReadError::ReadFailed;
        if (n == 0) return FileReadError::None;
        if (bytes->size() + n > maxBytes) return FileReadError::TooLarge;  // grown since
        bytes->append(chunk, n);
    }
}

std::filesystem::path programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return std::filesystem::path(path).parent_path();
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

namespace windows {

std::filesystem::path WinDataFolders::holidays() {
    const auto here = programFolder();
    if (here.empty()) return {};  // never relative to the working directory
    const auto folder = here / L"holidays";
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec) ? folder : std::filesystem::path();
}

}  // namespace windows

}  // namespace tarvo::platform
