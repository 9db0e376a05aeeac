#pragma once
// Files as the system has them: opening only a regular file, how people here hand paths over,
// and where the program and the data installed with it lie, found from the program's own location.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace tarvo::platform {

/// Why the system gave no regular file: nothing this process can see there, a folder, something
/// that is not a regular file, symbolic links in a loop, or a file it may not read.
enum class FileRefusal { Missing, Directory, NotRegular, LinkLoop, Unreadable };

/// A regular file the system opened for binary reading, its size then, or why there is none.
/// The caller owns `file` (nullptr when refused).
struct NativeFile {
    std::FILE* file = nullptr;
    std::uint64_t size = 0;
    FileRefusal refusal = FileRefusal::Unreadable;
};

/// Opens path for reading only when it is a regular file. A FIFO, a device, a socket or (on
/// Windows) a named pipe is refused without waiting for a writer.
NativeFile openRegularNative(const std::filesystem::path& path);

/// Moves an open file to an absolute offset, which may lie past 2 GiB; false when the system refuses.
bool seekNative(std::FILE* file, std::uint64_t offset);

/// How people hand paths over on this system.
struct PathForms {
    std::string home;           // what a leading "~/" stands for; empty: nothing
    bool windowsPaths = false;  // file URIs name drives and shares
};

/// This system's forms: POSIX shells expand "~/" from HOME; Windows knows no "~".
PathForms localPathForms();

/// The folder holding the running program; empty when it can't be found.
std::filesystem::path programFolder();

/// Keeps how the program was started (argv[0], with the working directory and PATH of the
/// moment), for finding its folder where the system does not say; called first thing in main.
void rememberStartedAs(const char* argv0) noexcept;

/// Where the data installed with the program lies.
class DataFolders {
public:
    virtual ~DataFolders() = default;
    /// The folder of the holiday calendars that came with the program; empty when there is none.
    virtual std::filesystem::path holidays() = 0;
};

}  // namespace tarvo::platform
