#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo {

/// A whole number of any size, as read from a typed answer.
struct WholeNumber {
    bool negative = false;
    std::string digits = "0";  // ASCII, no leading zeros

    /// ASCII decimal text, with "-" for negatives ("0" is never negative).
    std::string text() const;
    /// The value when it fits in 64 bits.
    std::optional<std::int64_t> toInt64() const;
    /// The value when it lies in [lo, hi].
    std::optional<std::int64_t> within(std::int64_t lo, std::int64_t hi) const;
};

/// Reads UTF-8 text as a whole number: white space of any kind around it, an
/// ASCII sign directly before the first digit, Unicode decimal digits (full-width
/// ones included) with leading zeros, and single underscores between digits.
/// Anything else, invalid UTF-8 included, is not a whole number.
std::optional<WholeNumber> readWholeNumber(std::string_view text);

/// Reads 1..maxDigits ASCII digits filling the whole text, as dates and clock times are written
/// in fixed forms; nullopt for anything else.
std::optional<int> readAsciiDigits(std::string_view text, std::size_t maxDigits);

}  // namespace tarvo
