#include "picture/utf8_path.h"

#include <exception>

namespace tarvo::qrgen {

std::filesystem::path pathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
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

}  // namespace tarvo::qrgen
