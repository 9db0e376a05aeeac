// Text: UTF-8 and UTF-16 for the Windows API, and the Unicode facts from tables (no ICU here; a
// Linux test checks the tables against ICU).
#include <windows.h>

#include <climits>

#include "platform/text.h"
#include "platform/windows/native.h"
#include "platform/windows/ucd_tables.h"

namespace tarvo::platform::windows {

std::wstring widen(std::string_view utf8) {
    if (utf8.empty() || utf8.size() > static_cast<size_t>(INT_MAX)) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty() || utf16.size() > static_cast<size_t>(INT_MAX)) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace tarvo::platform::windows

namespace tarvo::platform {

std::int32_t nextCodePoint(std::string_view text, std::size_t& i) {
    return ucd::nextCodePoint(reinterpret_cast<const unsigned char*>(text.data()), &i, text.size());
}

bool isWhiteSpace(char32_t c) { return ucd::isWhiteSpace(c); }

int decimalDigitValue(char32_t c) { return ucd::decimalDigitValue(c); }

}  // namespace tarvo::platform
