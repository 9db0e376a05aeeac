#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>

#include "platform/windows/ucd_tables.h"

namespace tarvo {
namespace {

// The Windows build reads whole numbers with these tables instead of ICU; both
// builds must accept exactly the same characters.
TEST(WindowsUnicodeTables, MatchIcuOnEveryCodePoint) {
    int digitMismatches = 0;
    int spaceMismatches = 0;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        const int icuDigit = u_charType(c) == U_DECIMAL_DIGIT_NUMBER ? u_charDigitValue(c) : -1;
        const int tableDigit = platform::ucd::decimalDigitValue(static_cast<char32_t>(c));
        if (icuDigit != tableDigit && ++digitMismatches <= 5)
            ADD_FAILURE() << "digit value of U+" << std::hex << c << ": ICU " << std::dec << icuDigit << ", table "
                          << tableDigit;
        const bool icuSpace = u_isUWhiteSpace(c) != 0;
        if (icuSpace != platform::ucd::isWhiteSpace(static_cast<char32_t>(c)) && ++spaceMismatches <= 5)
            ADD_FAILURE() << "White_Space of U+" << std::hex << c << ": ICU " << icuSpace;
    }
    EXPECT_EQ(digitMismatches, 0);
    EXPECT_EQ(spaceMismatches, 0);
}

// At most four bytes are decoded at a time, so the code points fit in place: the exhaustive
// check below runs some 17 million decodings, and a heap allocation for each made it slow
// under the sanitizers.
struct Decoded {
    std::array<std::int32_t, 4> codePoints{};
    int count = 0;
    bool ok = true;
    bool operator==(const Decoded&) const = default;
};

/// Decodes with ICU's U8_NEXT; nothing with ok=false on the first malformed sequence.
Decoded icuDecode(const unsigned char* s, int32_t n) {
    Decoded out;
    int32_t i = 0;
    while (i < n) {
        UChar32 c;
        U8_NEXT(s, i, n, c);
        if (c < 0) return Decoded{.ok = false};
        out.codePoints.at(static_cast<std::size_t>(out.count++)) = c;
    }
    return out;
}

Decoded tableDecode(const unsigned char* s, std::size_t n) {
    Decoded out;
    std::size_t i = 0;
    while (i < n) {
        const std::int32_t c = platform::ucd::nextCodePoint(s, &i, n);
        if (c < 0) return Decoded{.ok = false};
        out.codePoints.at(static_cast<std::size_t>(out.count++)) = c;
    }
    return out;
}

// Every string of up to three bytes, and four-byte strings over the bytes that
// decide validity, are well-formed for both decoders or for neither, with the
// same code points.
TEST(WindowsUnicodeTables, Utf8DecodingAgreesWithIcu) {
    int mismatches = 0;
    auto check = [&](const unsigned char* s, int n) {
        const Decoded a = icuDecode(s, n);
        const Decoded b = tableDecode(s, static_cast<std::size_t>(n));
        if (a != b && ++mismatches <= 5) {
            std::string bytes;
            for (int k = 0; k < n; ++k) bytes += std::to_string(s[k]) + " ";
            ADD_FAILURE() << "bytes " << bytes << "ICU ok " << a.ok << ", table ok " << b.ok;
        }
    };
    unsigned char s[4];
    for (int a = 0; a < 256; ++a) {
        s[0] = static_cast<unsigned char>(a);
        check(s, 1);
        for (int b = 0; b < 256; ++b) {
            s[1] = static_cast<unsigned char>(b);
            check(s, 2);
            for (int c = 0; c < 256; ++c) {
                s[2] = static_cast<unsigned char>(c);
                check(s, 3);
            }
        }
    }
    const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xF0, 0xF4, 0xF5, 0xFF};
    for (int lead = 0xF0; lead <= 0xFF; ++lead)
        for (int b = 0x80; b <= 0xBF; ++b)
            for (unsigned char c : edges)
                for (unsigned char d : edges) {
                    const unsigned char t[4] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(b), c, d};
                    check(t, 4);
                }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace tarvo
