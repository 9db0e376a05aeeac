// The free choices, the mask and the bits after the message: chosen to follow the picture, and the
// code still reads the same.
#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "picture/index.h"
#include "qrcode/free_choices.h"
#include "qrcode/qr_blend.h"
#include "qrcode/qr_grid.h"
#include "qrcode/verify/decoders.h"
#include "qrcode/verify/qr_check.h"
#include "qr_decoders.h"

namespace tarvo::qrcode {

using picture::at;
namespace {

// A picture's leaning with every strength and both colours: dark in a disc, light round it.
std::vector<int> discLeaning(int n) {
    std::vector<int> leaning(at(n) * at(n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int dx = 2 * x - n, dy = 2 * y - n;
            const int r2 = dx * dx + dy * dy;
            leaning[at(y * n + x)] = (r2 < n * n / 2 ? 1 : -1) * (1 + (x * 7 + y * 13) % 50);
        }
    return leaning;
}

/// How many data modules take the colour the leaning asks for.
int agreeing(const ModuleGrid& grid, const std::vector<int>& leaning) {
    int count = 0;
    for (int y = 0; y < grid.size(); ++y)
        for (int x = 0; x < grid.size(); ++x)
            count += !grid.function(x, y) && grid.dark(x, y) == (leaning[at(y * grid.size() + x)] > 0);
    return count;
}

TEST(QrFreeBits, FollowTheLeaningAndTheCodeStillReadsTheSameBytes) {
    const auto readers = qrcode::verify::qrReaders();
    ASSERT_TRUE(readers) << readers.error();
    struct Case {
        std::string text;
        int version;
        EcLevel level;
        bool free;  // bits to spare after the terminator
        bool marked = false;  // the UTF-8 designator first
    };
    const Case cases[] = {
        {"", 1, EcLevel::H, true},                        // nothing but the terminator
        {"abc", 1, EcLevel::H, true},                     // one block
        {std::string(7, 'x'), 1, EcLevel::H, false},      // version 1-H full: the terminator is all that fits
        {"https://www.example.com/tarvo", 4, EcLevel::H, true},   // four equal blocks
        {"二维码里藏着一张图片", 5, EcLevel::Q, true},            // blocks of two lengths
        {"二维码里藏着一张图片", 5, EcLevel::Q, true, true},      // after the UTF-8 designator
        {std::string(40, 'q'), 7, EcLevel::M, true},      // version information present
        {std::string(100, 'u'), 12, EcLevel::L, true},    // a 16-bit length, two block lengths
        {std::string(50, 'h'), 15, EcLevel::H, true},     // many blocks, much free space
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.version));
        const auto grid = encodeBytes(c.text, c.version, c.level, c.marked);
        ASSERT_TRUE(grid);
        const std::vector<int> leaning = discLeaning(grid->size());
        const ModuleGrid fitted = fitFreeBits(*grid, c.level, c.text, leaning);
        ASSERT_EQ(fitted.size(), grid->size());
        EXPECT_EQ(fitted.mask(c.level), grid->mask(c.level));
        for (int y = 0; y < grid->size(); ++y)
            for (int x = 0; x < grid->size(); ++x) {
                EXPECT_EQ(fitted.function(x, y), grid->function(x, y));
                if (grid->function(x, y)) {
                    EXPECT_EQ(fitted.dark(x, y), grid->dark(x, y)) << x << "," << y;
                }
            }
        if (c.free) {
            EXPECT_GT(agreeing(fitted, leaning), agreeing(*grid, leaning) + 8);
        } else {
            EXPECT_EQ(agreeing(fitted, leaning), agreeing(*grid, leaning));
        }
        const int m = 5;
        const picture::RgbImage image = plainCodeImage(fitted, m);
        EXPECT_TRUE(qrcode::verify::decodesTo(*readers, image, c.text));  // every reader of the build
        EXPECT_EQ(testing::zbarDecode(image), c.text);
        // The same input, the same symbol.
        const ModuleGrid again = fitFreeBits(*grid, c.level, c.text, leaning);
        for (int y = 0; y < grid->size(); ++y)
            for (int x = 0; x < grid->size(); ++x) ASSERT_EQ(again.dark(x, y), fitted.dark(x, y));
    }
}

TEST(QrFreeBits, AGridThatIsNotTheseBytesIsLeftAsItIs) {
    const auto grid = encodeBytes("these bytes", 2, EcLevel::H);
    ASSERT_TRUE(grid);
    const std::vector<int> leaning = discLeaning(grid->size());
    for (const char* other : {"these byte", "those bytes", ""}) {
        const ModuleGrid same = fitFreeBits(*grid, EcLevel::H, other, leaning);
        for (int y = 0; y < grid->size(); ++y)
            for (int x = 0; x < grid->size(); ++x) ASSERT_EQ(same.dark(x, y), grid->dark(x, y)) << other;
    }
    // Nor is it changed without a leaning for every module, or at another level than its own.
    EXPECT_EQ(agreeing(fitFreeBits(*grid, EcLevel::H, "these bytes", {}), leaning), agreeing(*grid, leaning));
    EXPECT_EQ(agreeing(fitFreeBits(*grid, EcLevel::L, "these bytes", leaning), leaning), agreeing(*grid, leaning));
}

TEST(QrFreeChoices, TheMaskChosenIsTheOneThePictureAlreadyDraws) {
    const auto grid = encodeBytes("choose my mask", 1, EcLevel::H);
    ASSERT_TRUE(grid);
    const int n = grid->size(), m = 6;
    for (const int drawn : {0, 5, 7}) {
        // A picture that is this very code under one mask, in soft greys: that mask needs no change.
        const ModuleGrid target = grid->withMask(drawn, EcLevel::H);
        picture::RgbImage picture(n * m, n * m);
        for (int y = 0; y < n * m; ++y)
            for (int x = 0; x < n * m; ++x) {
                auto* p = picture.at(x, y);
                p[0] = p[1] = p[2] = target.dark(x / m, y / m) ? 60 : 200;
            }
        EXPECT_EQ(chooseMask(*grid, EcLevel::H, pictureLeaning(*grid, picture, m)).mask(EcLevel::H), drawn);
    }
    // Without a picture the grid stays as it is.
    EXPECT_EQ(chooseMask(*grid, EcLevel::H, pictureLeaning(*grid, picture::RgbImage(), m)).mask(EcLevel::H),
              grid->mask(EcLevel::H));
}

}  // namespace
}  // namespace tarvo::qrcode
