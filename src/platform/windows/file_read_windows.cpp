/*
 * Opens a path for binary reading only when it leads to a disk file, and moves the read position
 * within the opened file. A refused path returns early with its reason; a successful one carries
 * the stream and the size measured at opening, which seek uses as its bound. Ownership climbs from
 * Win32 handle to C runtime descriptor to FILE, so a failing step closes only the outermost layer
 * reached.
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "file_read.h"

namespace tarvo {

bool ReadFile::seek(std::uint64_t offset) {
    // An offset equal to size_ is allowed and lands at the end: with 10 bytes, 10 passes and 11
    // fails.
    if (!file_ || offset > size_) return false;
    return _fseeki64(file_.get(), static_cast<__int64>(offset), SEEK_SET) == 0;
}

OpenedFile openRegularFile(const std::filesystem::path& path) {
    OpenedFile opened;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so it is ruled out first
    // and the open below finds the reason.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        opened.refusal = OpenRefusal::Directory;
        return opened;
    }
    // Opening a pipe's client end returns at once (busy or not); its type is checked below.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        opened.refusal = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? OpenRefusal::Missing
                                                                                      : OpenRefusal::Unreadable;
        return opened;
    }
    LARGE_INTEGER size{};
    // Named pipes, consoles, NUL and serial ports are not disk files.
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size) || size.QuadPart < 0) {
        CloseHandle(h);
        opened.refusal = OpenRefusal::NotRegular;
        return opened;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        opened.refusal = OpenRefusal::Unreadable;
        return opened;
    }
    std::FILE* file = _fdopen(fd, "rb");
    if (!file) {
        _close(fd);  // closes the handle too
        opened.refusal = OpenRefusal::Unreadable;
        return opened;
    }
    opened.file.file_.reset(file);
    opened.file.size_ = static_cast<std::uint64_t>(size.QuadPart);
    return opened;
}

}  // namespace tarvo
