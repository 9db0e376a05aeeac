// ASCII case folding, which names in file formats and URIs are compared with.
#include <gtest/gtest.h>

#include <string_view>

#include "unicode.h"

namespace tarvo::testing {
namespace {

TEST(AsciiCase, FoldsOnlyTheTwentySixCapitals) {
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    const Case cases[] = {
        {"X-Apple-Special-Day", "x-apple-special-day", true},
        {"FILE:", "file:", true},
        {"", "", true},
        {"[", "{", false},   // differ only in bit 0x20, as the capitals do, but are no letters
        {"@", "`", false},
        {"\xc3\x80", "\xc3\xa0", false},  // À and à: no folding past ASCII
        {".ics", ".icsx", false},
    };
    for (const auto& c : cases) EXPECT_EQ(unicode::equalsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(unicode::asciiLower(u8'Z'), u8'z');
    EXPECT_EQ(unicode::asciiLower(static_cast<char>(0xC3)), static_cast<char>(0xC3));
}

}  // namespace
}  // namespace tarvo::testing
