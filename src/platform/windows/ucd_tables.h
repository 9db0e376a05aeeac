#pragma once
// The three Unicode facts whole-number reading needs, for builds without ICU
// (Windows, whose own NLS digit functions also accept superscripts and circled
// numbers and so cannot stand in). Unicode 15.0, the version of the ICU the
// Linux build uses; a Linux test checks every code point against ICU.
// Header-only and free of system headers, so that test can include it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace tarvo::platform::ucd {

/// The digit zero of every run of ten decimal digits (General_Category Nd);
/// Unicode encodes each such run contiguously, 0 to 9. Sorted.
inline constexpr char32_t kDecimalDigitZeros[] = {
    0x0030,  0x0660,  0x06F0,  0x07C0,  0x0966,  0x09E6,  0x0A66,  0x0AE6,  0x0B66,  0x0BE6,  0x0C66,  0x0CE6,
    0x0D66,  0x0DE6,  0x0E50,  0x0ED0,  0x0F20,  0x1040,  0x1090,  0x17E0,  0x1810,  0x1946,  0x19D0,  0x1A80,
    0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,  0xA8D0,  0xA900,  0xA9D0,  0xA9F0,  0xAA50,  0xABF0,
    0xFF10,  0x104A0, 0x10D30, 0x11066, 0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450, 0x114D0, 0x11650, 0x116C0,
    0x11730, 0x118E0, 0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x11F50, 0x16A60, 0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8,
    0x1D7E2, 0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E4F0, 0x1E950, 0x1FBF0,
};

/// Every code point with the White_Space property. Sorted.
inline constexpr char32_t kWhiteSpace[] = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};

/// 0..9 for a Unicode decimal digit, -1 for anything else.
constexpr int decimalDigitValue(char32_t c) {
    const auto* end = std::end(kDecimalDigitZeros);
    const auto* next = std::upper_bound(std::begin(kDecimalDigitZeros), end, c);
    if (next == std::begin(kDecimalDigitZeros)) return -1;
    const char32_t zero = *(next - 1);
    return c - zero < 10 ? static_cast<int>(c - zero) : -1;
}

constexpr bool isWhiteSpace(char32_t c) {
    return std::binary_search(std::begin(kWhiteSpace), std::end(kWhiteSpace), c);
}

/// Decodes the UTF-8 sequence at s[*i] and advances *i past it. Returns -1 for
/// anything not well-formed (overlong forms, surrogates, beyond U+10FFFF,
/// truncated sequences), like ICU's U8_NEXT.
constexpr std::int32_t nextCodePoint(const unsigned char* s, std::size_t* i, std::size_t length) {
    const unsigned char lead = s[(*i)++];
    if (lead < 0x80) return lead;
    int extra = 0;
    std::int32_t c = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        c = lead & 0x0F;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        c = lead & 0x07;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return -1;
    }
    for (int k = 0; k < extra; ++k) {
        if (*i >= length) return -1;
        const unsigned char b = s[*i];
        if (b < lo || b > hi) return -1;
        lo = 0x80;
        hi = 0xBF;
        c = (c << 6) | (b & 0x3F);
        ++*i;
    }
    return c;
}

}  // namespace tarvo::platform::ucd
