#pragma once
// The Unicode facts each platform reads from its own source: ICU on POSIX, tables checked against it
// on Windows. unicode.h hands them on to the portable code.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvo::platform {

/// The code point of the UTF-8 text at byte i, moving i past it; -1 for a malformed sequence.
std::int32_t nextCodePoint(std::string_view text, std::size_t& i);

/// The White_Space property.
bool isWhiteSpace(char32_t c);

/// 0..9 for a decimal digit of any script (general category Nd), else -1.
int decimalDigitValue(char32_t c);

}  // namespace tarvo::platform
