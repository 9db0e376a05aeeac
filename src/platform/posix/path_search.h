#pragma once
// Finding a program by name the way the shell does: through the folders of PATH.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace tarvo::platform::posix {

/// A regular file this process may run.
inline bool isExecutableFile(const std::filesystem::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

/// The first executable file named `name` in the folders of a PATH value, in order; an empty
/// entry is the working directory, as the shell reads it. Relative folders are taken from `base`
/// (empty: from the working directory of now).
inline std::optional<std::filesystem::path> searchPath(std::string_view name, std::string_view pathVariable,
                                                       const std::filesystem::path& base = {}) {
    std::size_t start = 0;
    while (start <= pathVariable.size()) {
        std::size_t end = pathVariable.find(':', start);
        if (end == std::string_view::npos) end = pathVariable.size();
        const std::string_view folder = end == start ? std::string_view(".") : pathVariable.substr(start, end - start);
        auto candidate = base / folder / name;
        if (isExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace tarvo::platform::posix
