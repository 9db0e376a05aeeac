/*
 * Turns code points into UTF-8 and makes text fit to show in messages. shownSafely walks its input
 * with nextCodePoint and uses appendUtf8 for the pictures of control characters, while
 * cutForShowing walks the same way just to find where to cut.
 */
#include "unicode.h"

namespace tarvo::unicode {

// The range of c picks one to four bytes. U+2421 takes the three-byte branch and becomes E2 90 A1.
// Surrogates and values past U+10FFFF are not checked here.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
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

std::string shownSafely(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const std::int32_t c = nextCodePoint(text, i);
        if (c < 0) {
            // Each byte as it is written in C, so a name that is not UTF-8 is still told apart.
            constexpr char kHex[] = "0123456789abcdef";
            for (std::size_t b = start; b < i; ++b) {
                const auto byte = static_cast<unsigned char>(text[b]);
                out += "\\x";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xf];
            }
        } else if (c >= 0x80 && c <= 0x9f) {
            out += "\xEF\xBF\xBD";
        } else if (c < 0x20 || c == 0x7f) {
            // The pictures lie at 0x2400 plus the control's value, so ESC (0x1b) gives U+241B. DEL
            // falls outside that run and is named by itself.
            appendUtf8(out, c == 0x7f ? U'\u2421' : static_cast<char32_t>(0x2400 + c));
        } else {
            out.append(text.substr(start, i - start));
        }
    }
    return out;
}

std::string cutForShowing(std::string_view text, std::size_t most) {
    std::size_t at = 0;
    for (std::size_t n = 0; n < most && at < text.size(); ++n) nextCodePoint(text, at);
    // Text of exactly `most` code points ends here too and gets no "…".
    if (at >= text.size()) return std::string(text);
    return std::string(text.substr(0, at)) + "…";
}

}  // namespace tarvo::unicode
