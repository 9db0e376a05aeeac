#pragma once
// Opening a file the user names, for reading: only a regular file is opened, and a pipe or a
// device never makes the program wait. One implementation per platform.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace tarvo {

/// Why openRegularFile gave no file.
enum class OpenRefusal { None, Missing, Directory, NotRegular, Unreadable };

/// A regular file open for binary reading, closed when it goes.
class ReadFile {
public:
    ReadFile() = default;
    explicit operator bool() const { return file_ != nullptr; }
    /// Up to n bytes into buffer; fewer only at the end or on a read error.
    std::size_t read(void* buffer, std::size_t n);
    /// Moves to an absolute offset; false when it lies past the end.
    bool seek(std::uint64_t offset);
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
    OpenRefusal refusal = OpenRefusal::None;
};

/// Opens path for reading only when it is a regular file. A FIFO, a device, a socket or (on
/// Windows) a named pipe is refused without waiting for a writer.
OpenedFile openRegularFile(const std::filesystem::path& path);

}  // namespace tarvo
