#include <gtest/gtest.h>

#include "numbers.h"

namespace tarvo {
namespace {

struct Case {
    const char* input;
    const char* expected;  // nullptr: not a whole number
};

TEST(WholeNumberReading, AcceptsAndRefusesAsTyped) {
    const Case cases[] = {
        // plain, signs, leading zeros
        {"80", "80"}, {"0080", "80"}, {"+80", "80"}, {"-80", "-80"}, {"0", "0"}, {"-0", "0"}, {"000", "0"},
        // white space of any kind around it, full-width blank included
        {" 80 ", "80"}, {"\t80\n", "80"}, {"\u300080\u3000", "80"}, {"\u00a0-5\u2003", "-5"},
        // Unicode decimal digits: full-width, Arabic-Indic, Devanagari
        {"\uff18\uff10", "80"}, {"\uff10\uff10\uff18\uff10", "80"}, {"\u0663", "3"}, {"\u0968\u0966", "20"},
        // single underscores between digits
        {"8_0", "80"}, {"1_000_000", "1000000"}, {"8__0", nullptr}, {"_80", nullptr}, {"80_", nullptr},
        {"+_8", nullptr},
        // signs only directly before the first digit, and only ASCII ones
        {"+-8", nullptr}, {"- 8", nullptr}, {"--8", nullptr}, {"8-", nullptr}, {"\uff0b8", nullptr},
        // nothing else
        {"", nullptr}, {"   ", nullptr}, {"+", nullptr}, {"8 0", nullptr}, {"8.0", nullptr}, {"0x10", nullptr},
        {"abc", nullptr}, {"\u00b2", nullptr}, {"\u2460", nullptr}, {"\u4e09", nullptr}, {"1e3", nullptr},
        // invalid UTF-8 and NUL bytes
        {"8\xff", nullptr}, {"\xc3\x28", nullptr}, {"\xed\xa0\x80", nullptr},
        // far beyond 64 bits: kept exactly
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"-0000099999999999999999999", "-99999999999999999999"},
    };
    for (const auto& c : cases) {
        const auto n = readWholeNumber(c.input);
        if (c.expected == nullptr) {
            EXPECT_FALSE(n.has_value()) << "input: " << c.input;
        } else {
            ASSERT_TRUE(n.has_value()) << "input: " << c.input;
            EXPECT_EQ(n->text(), c.expected) << "input: " << c.input;
        }
    }
    EXPECT_FALSE(readWholeNumber(std::string("8\0", 2)).has_value());
}

TEST(WholeNumberReading, FitsIntoSixtyFourBitsOnlyWhenItReallyDoes) {
    EXPECT_EQ(readWholeNumber("9223372036854775807")->toInt64(), INT64_MAX);
    EXPECT_EQ(readWholeNumber("-9223372036854775808")->toInt64(), INT64_MIN);
    EXPECT_FALSE(readWholeNumber("9223372036854775808")->toInt64());
    EXPECT_FALSE(readWholeNumber("18446744073709551696")->toInt64());  // 2^64 + 80 must not wrap to 80
    EXPECT_FALSE(readWholeNumber("65536")->within(0, 65535));
    EXPECT_FALSE(readWholeNumber("-1")->within(0, 65535));
    EXPECT_EQ(readWholeNumber("65535")->within(0, 65535), 65535);
}

}  // namespace
}  // namespace tarvo
