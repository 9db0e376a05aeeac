// Files: opening only regular files, how paths are handed over here, the program's folder and the
// data installed beside it.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <system_error>

#include "platform/windows/native.h"

namespace tarvo::platform {

bool seekNative(std::FILE* file, std::uint64_t offset) {
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

NativeFile openRegularNative(const std::filesystem::path& path) {
    NativeFile opened;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const DWORD attributesError = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        opened.refusal = FileRefusal::Directory;
        return opened;
    }
    // Opening a pipe's client end returns at once (busy or not); its type is checked below.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Nothing this process can see there is missing, whatever the reason the open gave.
        const bool missing =
            code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || attributes == INVALID_FILE_ATTRIBUTES;
        const bool loop = code == ERROR_CANT_RESOLVE_FILENAME || attributesError == ERROR_CANT_RESOLVE_FILENAME;
        opened.refusal = loop ? FileRefusal::LinkLoop : missing ? FileRefusal::Missing : FileRefusal::Unreadable;
        return opened;
    }
    LARGE_INTEGER size{};
    // Named pipes, consoles, NUL and serial ports are not disk files.
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size) || size.QuadPart < 0) {
        CloseHandle(h);
        opened.refusal = FileRefusal::NotRegular;
        return opened;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        opened.refusal = FileRefusal::Unreadable;
        return opened;
    }
    std::FILE* file = _fdopen(fd, "rb");
    if (!file) {
        _close(fd);  // closes the handle too
        opened.refusal = FileRefusal::Unreadable;
        return opened;
    }
    opened.file = file;
    opened.size = static_cast<std::uint64_t>(size.QuadPart);
    return opened;
}

// "~" means nothing to Windows' own consoles; file URIs name drives and shares.
PathForms localPathForms() {
    PathForms forms;
    forms.windowsPaths = true;
    return forms;
}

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
