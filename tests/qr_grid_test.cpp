// The module grid: version choice, capacity, and which modules are function patterns.
#include <gtest/gtest.h>

#include <string>

#include "qrcode/qr_grid.h"

namespace tarvo::qrcode {
namespace {

TEST(QrGrid, SmallestVersionThatHoldsTheBytes) {
    // Byte-mode capacities at level H: version 1 holds 7 bytes, 2 holds 14, 10 holds 119, 40 holds 1273.
    struct Case {
        std::size_t bytes;
        int version;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{7, 1}, Case{8, 2}, Case{14, 2}, Case{15, 3}, Case{119, 10},
                         Case{120, 11}, Case{1273, 40}}) {
        const auto grid = encodeBytes(std::string(c.bytes, 'a'), 1, EcLevel::H);
        ASSERT_TRUE(grid) << c.bytes;
        EXPECT_EQ(grid->version(), c.version) << c.bytes << " bytes";
        EXPECT_EQ(grid->size(), 17 + 4 * c.version);
    }
    // Too long says so, with the room there is: the reason the user reads.
    EXPECT_EQ(encodeBytes(std::string(1274, 'a'), 1, EcLevel::H).error(),
              "内容太长：纠错等级H的二维码最多容纳1273字节，当前内容有1274字节（UTF-8）");
    EXPECT_EQ(maxBytes(EcLevel::H), 1273u);
    // After the UTF-8 designator one byte fewer fits; ASCII is never marked.
    EXPECT_TRUE(encodeBytes(std::string(1273, '\xe4'), 1, EcLevel::H));
    EXPECT_FALSE(encodeBytes(std::string(1273, '\xe4'), 1, EcLevel::H, true));
    EXPECT_TRUE(encodeBytes(std::string(1272, '\xe4'), 1, EcLevel::H, true));
    EXPECT_TRUE(encodeBytes(std::string(1273, 'a'), 1, EcLevel::H, true));
    EXPECT_EQ(maxBytes(EcLevel::H, true), 1272u);
}

TEST(QrGrid, OnlyContentOutsideAsciiIsMarkedAndOnlyWellFormedUtf8MayBe) {
    // ASCII gives the very same symbol with or without the designator asked for.
    const auto ascii = encodeBytes("https://example.com/1", 1, EcLevel::H);
    const auto asciiAsked = encodeBytes("https://example.com/1", 1, EcLevel::H, true);
    ASSERT_TRUE(ascii && asciiAsked);
    EXPECT_FALSE(marksUtf8("https://example.com/1 ~\\"));
    EXPECT_TRUE(marksUtf8("第1个"));
    bool same = true;
    for (int y = 0; y < ascii->size(); ++y)
        for (int x = 0; x < ascii->size(); ++x) same = same && ascii->dark(x, y) == asciiAsked->dark(x, y);
    EXPECT_TRUE(same);

    struct Case {
        std::string bytes;
        bool utf8;
    };
    for (const Case& c : {Case{"", true}, Case{"ascii ~\\", true}, Case{"你好，世界", true}, Case{"\xF0\x9F\x98\x80", true},
                          Case{"\xF4\x8F\xBF\xBF", true}, Case{"caf\xE9", false}, Case{"\xE4\xBD", false},
                          Case{"\xC0\xAF", false}, Case{"\xE0\x80\xAF", false}, Case{"\xED\xA0\x80", false},
                          Case{"\xF4\x90\x80\x80", false}, Case{"\x80", false}, Case{"\xE4\xBD\xE5", false}}) {
        EXPECT_EQ(isUtf8(c.bytes), c.utf8) << ::testing::PrintToString(c.bytes);
    }
}

TEST(QrGrid, AskedVersionIsALowerBound) {
    EXPECT_EQ(encodeBytes("abc", 5, EcLevel::H)->version(), 5);
    EXPECT_EQ(encodeBytes(std::string(100, 'a'), 5, EcLevel::H)->version(), 10);
}

TEST(QrGrid, Levels) {
    EXPECT_STREQ(levelName(EcLevel::H), "H");
    EXPECT_STREQ(levelName(EcLevel::L), "L");
    // A lower level holds more in the same version.
    EXPECT_EQ(encodeBytes(std::string(17, 'a'), 1, EcLevel::L)->version(), 1);
}

TEST(QrGrid, FunctionPatternsAreMarkedAndDataModulesAreNot) {
    // Version 7 has finders, timing, six alignment patterns and both version areas.
    const auto grid = encodeBytes(std::string(60, 'x'), 7, EcLevel::H);
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->version(), 7);
    const int n = grid->size();
    int functions = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) functions += grid->function(x, y);
    // finders with separators 3×64, timing 2×(n−16), alignment 6×25 of which two lie across the
    // timing lines for 5 modules each, format 31 (with the dark module), version 2×18
    EXPECT_EQ(functions, 192 + 2 * (n - 16) + 6 * 25 - 2 * 5 + 31 + 36);

    // Finder corners dark, separators light, timing alternating, the dark module dark.
    for (auto [x, y] : {std::pair{0, 0}, {n - 1, 0}, {0, n - 1}, {6, 6}, {3, 3}}) {
        EXPECT_TRUE(grid->function(x, y));
        EXPECT_TRUE(grid->dark(x, y));
    }
    EXPECT_FALSE(grid->dark(7, 0));
    EXPECT_TRUE(grid->function(7, 7));
    for (int i = 8; i < n - 8; ++i) {
        EXPECT_TRUE(grid->function(i, 6));
        EXPECT_EQ(grid->dark(i, 6), i % 2 == 0) << i;
    }
    EXPECT_TRUE(grid->dark(8, n - 8));
    // Just inside the bottom-right corner lies data.
    EXPECT_FALSE(grid->function(n - 1, n - 1));
}

}  // namespace
}  // namespace tarvo::qrcode
