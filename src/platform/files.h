#pragma once
// Reading the program's own data files and the user's, and finding the data installed with the
// program from the program's own location.
#include <cstddef>
#include <filesystem>
#include <string>

namespace tarvo::platform {

/// Why a file could not be read whole.
enum class FileReadError {
    None,
    CannotOpen,  // missing, no permission, or the system refused it
    NotRegular,  // a folder, a device, a pipe or a socket
    TooLarge,    // more than the limit given
    ReadFailed,
};

/// Reads a whole regular file of at most maxBytes into *bytes. Anything that is not a regular
/// file is refused without being read, and opening never waits (a pipe with no writer, a device).
FileReadError readRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string* bytes);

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
