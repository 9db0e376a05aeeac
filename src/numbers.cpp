#include "numbers.h"

#ifdef _WIN32
// No ICU there: the same Unicode facts from tables that the Linux tests check against ICU.
#include "platform/windows/ucd_tables.h"
#else
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#endif

#include <cstdint>
#include <limits>
#include <vector>

namespace tarvo {

namespace {

#ifdef _WIN32
using UChar32 = std::int32_t;
#endif

// Decodes UTF-8 into code points; nullopt on any malformed sequence.
std::optional<std::vector<UChar32>> decode(std::string_view text) {
    std::vector<UChar32> out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
#ifdef _WIN32
        size_t next = static_cast<size_t>(i);
        c = ucd::nextCodePoint(s, &next, static_cast<size_t>(length));
        i = static_cast<int32_t>(next);
#else
        U8_NEXT(s, i, length, c);
#endif
        if (c < 0) return std::nullopt;
        out.push_back(c);
    }
    return out;
}

#ifdef _WIN32
bool isSpace(UChar32 c) { return ucd::isWhiteSpace(static_cast<char32_t>(c)); }
int32_t digitValue(UChar32 c) { return ucd::decimalDigitValue(static_cast<char32_t>(c)); }
#else
bool isSpace(UChar32 c) { return u_isUWhiteSpace(c) != 0; }
int32_t digitValue(UChar32 c) { return u_charType(c) == U_DECIMAL_DIGIT_NUMBER ? u_charDigitValue(c) : -1; }
#endif

}  // namespace

std::string WholeNumber::text() const { return negative ? "-" + digits : digits; }

std::optional<std::int64_t> WholeNumber::toInt64() const {
    // 19 digits always fit; longer ones never do except via the exact check below.
    if (digits.size() > 19) return std::nullopt;
    unsigned long long magnitude = 0;
    for (char d : digits) magnitude = magnitude * 10 + static_cast<unsigned>(d - '0');
    constexpr auto maxPos = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    if (!negative) {
        if (magnitude > maxPos) return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > maxPos + 1) return std::nullopt;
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
    bool lastWasDigit = false;
    for (size_t i = begin; i < end; ++i) {
        const UChar32 c = cps[i];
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
    if (number.digits == "0") number.negative = false;
    return number;
}

}  // namespace tarvo
