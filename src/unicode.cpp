/*
 * Decodes and encodes UTF-8 one code point at a time, answers two questions about characters and
 * makes text fit to print. Windows builds take decoding and character facts from the ucd tables,
 * others from ICU; encoding and the console clean-up are shared. shownSafely drives nextCodePoint
 * over the text and, at each step, copies the bytes just passed or writes a replacement.
 */
#include "unicode.h"

#ifdef _WIN32
// No ICU there: the same facts from tables that a Linux test checks against ICU.
#include "platform/windows/ucd_tables.h"
#else
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#endif

#include <algorithm>
#include <limits>

namespace tarvo::unicode {

// Needs i below text.size(), since U8_NEXT fetches the first byte before checking the length.
std::int32_t nextCodePoint(std::string_view text, std::size_t& i) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
#ifdef _WIN32
    return ucd::nextCodePoint(s, &i, text.size());
#else
    // ICU counts in int32_t; a longer text is read in int32_t-sized windows from i.
    const std::size_t window = std::min<std::size_t>(text.size() - i, std::numeric_limits<int32_t>::max());
    const auto* from = reinterpret_cast<const uint8_t*>(s + i);
    int32_t at = 0;
    UChar32 c = 0;
    U8_NEXT(from, at, static_cast<int32_t>(window), c);
    i += static_cast<std::size_t>(at);
    return c;
#endif
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+241B gives E2 90 9B.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

#ifdef _WIN32
bool isWhiteSpace(char32_t c) { return ucd::isWhiteSpace(c); }
int decimalDigitValue(char32_t c) { return ucd::decimalDigitValue(c); }
#else
bool isWhiteSpace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }
int decimalDigitValue(char32_t c) {
    const auto cp = static_cast<UChar32>(c);
    return u_charType(cp) == U_DECIMAL_DIGIT_NUMBER ? u_charDigitValue(cp) : -1;
}
#endif

std::string shownSafely(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const std::int32_t c = nextCodePoint(text, i);
        if (c < 0 || (c >= 0x80 && c <= 0x9f)) {
            out += "\xEF\xBF\xBD";
        } else if (c < 0x20 || c == 0x7f) {
            // Line feed and tab are replaced as well, so the result stays on one line. ESC, 0x1B,
            // becomes U+241B; DEL needs its own case because 0x2400 + 0x7F is not its picture.
            appendUtf8(out, c == 0x7f ? U'\u2421' : static_cast<char32_t>(0x2400 + c));
        } else {
            out.append(text.substr(start, i - start));
        }
    }
    return out;
}

}  // namespace tarvo::unicode
