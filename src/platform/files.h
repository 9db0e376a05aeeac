#pragma once
// Where the program and the data installed with it lie, found from the program's own location.
#include <filesystem>

namespace tarvo::platform {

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
