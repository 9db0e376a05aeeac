#pragma once
// Paths as the user types and reads them: UTF-8 on every platform.
#include <filesystem>
#include <optional>
#include <string>

namespace tarvo::files {

/// A path typed as UTF-8, as the file system wants it on every platform; none for text that is
/// not UTF-8 on Windows, where no file can have such a name. Each caller says so in its own words.
std::optional<std::filesystem::path> pathFromUtf8(const std::string& text);

/// The path as UTF-8 for a message; "?" for one that has no such form.
std::string shown(const std::filesystem::path& path);

}  // namespace tarvo::files
