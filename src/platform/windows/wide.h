#pragma once
// UTF-8 <-> UTF-16 for the Windows API; never the ANSI code page.
#include <string>
#include <string_view>

namespace tarvo::platform::windows {

/// Malformed UTF-8 becomes U+FFFD.
std::wstring widen(std::string_view utf8);
/// Unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view utf16);

}  // namespace tarvo::platform::windows
