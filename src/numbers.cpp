#include "numbers.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "unicode.h"

namespace tarvo {

namespace {

// Decodes UTF-8 into code points; nullopt on any malformed sequence.
std::optional<std::vector<char32_t>> decode(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::int32_t c = unicode::nextCodePoint(text, i);
        if (c < 0) return std::nullopt;
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

bool isSpace(char32_t c) { return unicode::isWhiteSpace(c); }
int digitValue(char32_t c) { return unicode::decimalDigitValue(c); }

}  // namespace

std::string WholeNumber::text() const { return negative ? "-" + digits : digits; }

std::optional<std::int64_t> WholeNumber::toInt64() const {
    // 19 digits always fit; longer ones never do except via the exact check below.
    if (digits.size() > 19) return std::nullopt;
    // At most 19 digits arrive here, so the sum stays below 10^19 and cannot wrap an unsigned
    // 64-bit integer.
    unsigned long long magnitude = 0;
    for (char d : digits) magnitude = magnitude * 10 + static_cast<unsigned>(d - '0');
    constexpr auto maxPos = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    if (!negative) {
        if (magnitude > maxPos) return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > maxPos + 1) return std::nullopt;
    // The minimum has no positive counterpart in int64_t, so it is returned directly instead of by
    // negating a cast magnitude.
    if (magnitude == maxPos + 1) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
}

std::optional<std::int64_t> WholeNumber::within(std::int64_t lo, std::int64_t hi) const {
    auto v = toInt64();
    if (!v || *v < lo || *v > hi) return std::nullopt;
    return v;
}

std::optional<WholeNumber> readWholeNumber(std::string_view text) {
    auto decoded = decode(text);
    if (!decoded) return std::nullopt;
    const auto& cps = *decoded;
    size_t begin = 0;
    size_t end = cps.size();
    while (begin < end && isSpace(cps[begin])) ++begin;
    while (end > begin && isSpace(cps[end - 1])) --end;
    if (begin == end) return std::nullopt;

    WholeNumber number;
    if (cps[begin] == '+' || cps[begin] == '-') {
        number.negative = cps[begin] == '-';
        ++begin;
    }
    std::string digits;
    // Starts false and is cleared by an underscore, so "_1" and "1__0" are refused while "1_000"
    // passes.
    bool lastWasDigit = false;
    for (size_t i = begin; i < end; ++i) {
        const char32_t c = cps[i];
        if (c == '_') {
            // Only a single underscore between two digits.
            if (!lastWasDigit || i + 1 >= end) return std::nullopt;
            lastWasDigit = false;
            continue;
        }
        const int32_t value = digitValue(c);
        if (value < 0 || value > 9) return std::nullopt;
        digits.push_back(static_cast<char>('0' + value));
        lastWasDigit = true;
    }
    if (digits.empty() || !lastWasDigit) return std::nullopt;

    const size_t firstNonZero = digits.find_first_not_of('0');
    number.digits = firstNonZero == std::string::npos ? "0" : digits.substr(firstNonZero);
    // "-000" shrinks to "0" and loses its sign here, while "-007" becomes "7" and stays negative.
    if (number.digits == "0") number.negative = false;
    return number;
}

std::optional<int> readAsciiDigits(std::string_view text, std::size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace tarvo
