#pragma once
// Opening a file the user names, for reading: only a regular file is opened, and a pipe or a
// device never makes the program wait. The system calls are each platform's (platform/files.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"
#include "result.h"

namespace tarvo::files {

/// Why openRegularFile gave no file.
using FileRefusal = platform::FileRefusal;

/// A regular file open for binary reading, closed when it goes.
class ReadFile {
public:
    ReadFile() = default;
    explicit operator bool() const { return file_ != nullptr; }
    /// Up to n bytes into buffer; fewer only at the end or on a read error.
    std::size_t read(void* buffer, std::size_t n);
    /// Moves to an absolute offset; fails when it lies past the end or the system refuses.
    Result<void> seek(std::uint64_t offset);
    /// Length of the file when it was opened.
    std::uint64_t size() const { return size_; }

private:
    friend struct OpenedFile openRegularFile(const std::filesystem::path& path);
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    std::uint64_t size_ = 0;
};

/// The file, or why there is none.
struct OpenedFile {
    ReadFile file;
    std::optional<FileRefusal> refusal;
};

/// Opens path for reading only when it is a regular file. A FIFO, a device, a socket or (on
/// Windows) a named pipe is refused without waiting for a writer.
OpenedFile openRegularFile(const std::filesystem::path& path);

/// The whole regular file, of at most maxBytes; fails with the reason a message shows after the
/// file's name: "不是普通文件" (a folder, a device, a pipe or a socket), "无法打开" (missing, no
/// permission, or the system refused it) or "文件大于1 MiB" (the limit as given).
Result<std::string> readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace tarvo::files
