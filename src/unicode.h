#pragma once
// The few Unicode facts the program needs, the same on every platform: the code points, white space
// and digits come from each platform's text file (ICU on Linux, tables checked against it on
// Windows), the rest is portable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace tarvo::unicode {

/// The code point of the UTF-8 text at byte i, moving i past it; -1 for a malformed sequence
/// (overlong forms, surrogates and values past U+10FFFF included), i then past the bad bytes.
inline std::int32_t nextCodePoint(std::string_view text, std::size_t& i) { return platform::nextCodePoint(text, i); }

/// Appends the code point as UTF-8.
void appendUtf8(std::string& out, char32_t c);

/// The White_Space property, the full-width blank U+3000 included.
inline bool isWhiteSpace(char32_t c) { return platform::isWhiteSpace(c); }

/// 0..9 for a decimal digit of any script (general category Nd), else -1.
inline int decimalDigitValue(char32_t c) { return platform::decimalDigitValue(c); }

/// The ASCII capital as its small letter; every other code unit, UTF-8 bytes included, as it is.
/// Locale-free, unlike std::tolower: names in file formats and URIs are ASCII by rule.
template <class Char>
constexpr Char asciiLower(Char c) {
    return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

/// Equal but for the case of ASCII letters.
constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

/// Text made safe to write to the console: a stored name or a typed path holding ESC and the
/// like could otherwise restyle or move about the console. C0 controls and DEL show as their
/// Unicode pictures (ESC as "␛"), C1 controls as "�", and each byte that is not UTF-8 as its
/// escape ("\xff"); everything else is unchanged.
std::string shownSafely(std::string_view text);

/// The text cut after `most` code points with "…" in place of the rest, so an argument of any
/// length echoed in a message stays readable; shorter text as it is.
std::string cutForShowing(std::string_view text, std::size_t most);

}  // namespace tarvo::unicode
