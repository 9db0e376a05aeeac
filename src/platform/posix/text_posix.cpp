// Text: the Unicode facts from ICU.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <limits>

#include "platform/text.h"

namespace tarvo::platform {

std::int32_t nextCodePoint(std::string_view text, std::size_t& i) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    // ICU counts in int32_t; a longer text is read in int32_t-sized windows from i.
    const std::size_t window = std::min<std::size_t>(text.size() - i, std::numeric_limits<int32_t>::max());
    const auto* from = reinterpret_cast<const uint8_t*>(s + i);
    int32_t at = 0;
    UChar32 c = 0;
    U8_NEXT(from, at, static_cast<int32_t>(window), c);
    i += static_cast<std::size_t>(at);
    return c;
}

bool isWhiteSpace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

int decimalDigitValue(char32_t c) {
    const auto cp = static_cast<UChar32>(c);
    return u_charType(cp) == U_DECIMAL_DIGIT_NUMBER ? u_charDigitValue(cp) : -1;
}

}  // namespace tarvo::platform
