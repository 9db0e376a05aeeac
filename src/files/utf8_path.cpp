#include "files/utf8_path.h"

#include <exception>

namespace tarvo::files {

std::optional<std::filesystem::path> pathFromUtf8(const std::string& text) {
    // std::filesystem makes the system's wide name on Windows and throws on bytes that are not
    // UTF-8: the one place that throw is caught.
    try {
        return std::filesystem::path(std::u8string(text.begin(), text.end()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string shown(const std::filesystem::path& path) {
    // Messages never fail: a name the system cannot give as UTF-8 is shown as a mark.
    try {
        const auto text = path.u8string();
        return std::string(text.begin(), text.end());
    } catch (const std::exception&) {
        return "?";
    }
}

}  // namespace tarvo::files
