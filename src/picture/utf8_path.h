#pragma once
// Paths as the user types and reads them: UTF-8 on every platform.
#include <filesystem>
#include <string>

namespace tarvo::qrgen {

/// A path typed as UTF-8, as the file system wants it on every platform. On Windows, text that
/// is not UTF-8 throws: no file can have such a name there.
std::filesystem::path pathFromUtf8(const std::string& text);

/// The path as UTF-8 for a message; "?" for one that has no such form.
std::string shown(const std::filesystem::path& path);

}  // namespace tarvo::qrgen
