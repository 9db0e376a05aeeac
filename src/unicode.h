#pragma once
// The few Unicode facts the program needs, the same on every platform.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvo::unicode {

/// The code point of the UTF-8 text at byte i, moving i past it; -1 for a malformed sequence
/// (overlong forms, surrogates and values past U+10FFFF included), i then past the bad bytes.
std::int32_t nextCodePoint(std::string_view text, std::size_t& i);

/// Appends the code point as UTF-8.
void appendUtf8(std::string& out, char32_t c);

/// The White_Space property, the full-width blank U+3000 included.
bool isWhiteSpace(char32_t c);

/// 0..9 for a decimal digit of any script (general category Nd), else -1.
int decimalDigitValue(char32_t c);

}  // namespace tarvo::unicode
