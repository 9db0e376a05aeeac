// The settings `tarvo qr` offers beyond the menu's: the error-correction level and the smallest
// version, read back from the symbol's own format and version information; the picture in grey;
// its contrast and brightness.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "picture/tone.h"
#include "qr_decoders.h"
#include "qr_fixtures.h"
#include "qrcode/qr_make.h"
#include "qrcode/verify/decoders.h"
#include "qrcode/verify/qr_check.h"

namespace tarvo::testing {
namespace {

namespace fs = std::filesystem;
using qrcode::EcLevel;

/// The symbol's modules as drawn: each module's centre pixel, dark below mid-grey.
class DrawnModules {
public:
    DrawnModules(const picture::RgbImage& image, int modulePixels)
        : image_(image), m_(modulePixels), size_(image.width / modulePixels - 2 * qrcode::kQuietZone) {}
    int size() const { return size_; }
    bool dark(int x, int y) const {
        const int q = qrcode::kQuietZone * m_;
        return picture::luminance(image_.at(q + x * m_ + m_ / 2, q + y * m_ + m_ / 2)) < 128;
    }

private:
    const picture::RgbImage& image_;
    int m_;
    int size_;
};

/// The two bits the level carries in the format information, as the standard numbers them.
int levelBits(EcLevel level) {
    switch (level) {
        case EcLevel::L: return 1;
        case EcLevel::M: return 0;
        case EcLevel::Q: return 3;
        case EcLevel::H: return 2;
    }
    return -1;
}

/// The 15 format bits of a level's bits and a mask: BCH(15,5) with the generator 10100110111,
/// masked with 101010000010010.
int formatWord(int level, int mask) {
    const int data = level << 3 | mask;
    int rem = data << 10;
    for (int bit = 14; bit >= 10; --bit)
        if (rem >> bit & 1) rem ^= 0x537 << (bit - 10);
    return ((data << 10) | rem) ^ 0x5412;
}

/// The level the format information names, read from both of its copies; nullopt when they
/// disagree or name no level.
std::optional<EcLevel> readLevel(const DrawnModules& grid) {
    const int n = grid.size();
    int first = 0, second = 0;
    for (int i = 0; i < 15; ++i) {
        // First copy round the top-left finder, bit 0 at the top of column 8.
        const bool a = i < 6 ? grid.dark(8, i) : i == 6 ? grid.dark(8, 7) : i == 7 ? grid.dark(8, 8)
                             : i == 8 ? grid.dark(7, 8) : grid.dark(14 - i, 8);
        // Second copy: bits 0-7 along row 8 from the right edge, 8-14 down column 8 at the bottom.
        const bool b = i < 8 ? grid.dark(n - 1 - i, 8) : grid.dark(8, n - 15 + i);
        first |= a << i;
        second |= b << i;
    }
    if (first != second) return std::nullopt;
    for (const EcLevel level : {EcLevel::L, EcLevel::M, EcLevel::Q, EcLevel::H})
        for (int mask = 0; mask < 8; ++mask)
            if (formatWord(levelBits(level), mask) == first) return level;
    return std::nullopt;
}

/// The version: from the symbol's size, and from 7 on the version information too (both
/// copies, checked by their BCH(18,6) remainder); 0 when they disagree.
int readVersion(const DrawnModules& grid) {
    const int n = grid.size();
    const int bySize = (n - 17) / 4;
    if (bySize < 7) return bySize;
    int right = 0, below = 0;
    for (int i = 0; i < 18; ++i) {
        right |= grid.dark(n - 11 + i % 3, i / 3) << i;
        below |= grid.dark(i / 3, n - 11 + i % 3) << i;
    }
    if (right != below) return 0;
    const int version = right >> 12;
    int rem = version << 12;
    for (int bit = 17; bit >= 12; --bit)
        if (rem >> bit & 1) rem ^= 0x1F25 << (bit - 12);
    if ((right & 0xFFF) != rem) return 0;
    return version == bySize ? version : 0;
}

class QrOptions : public ::testing::Test {
protected:
    void SetUp() override {
        picture = (dir.path() / "busy.png").string();
        writeFixture(picture, Fixture::Busy);
    }
    qrcode::QrSettings settingsFor(std::string words) const {
        qrcode::QrSettings settings;
        settings.words = std::move(words);
        settings.picture = picture;
        return settings;
    }
    /// The code proved as the maker proves it, and read by zbar as a second opinion.
    static void expectReads(const qrcode::MadeQr& made, const std::string& words) {
        const auto readers = qrcode::verify::qrReaders();
        ASSERT_TRUE(readers) << readers.error();
        EXPECT_TRUE(qrcode::verify::decodesTo(*readers, made.image, words));
        if (!made.plain) {
            EXPECT_TRUE(qrcode::verify::runBattery(*readers, qrcode::verify::toGrey(made.image),
                                                   made.image.width / made.modulePixels, words, &made.excused)
                            .passed);
        }
        EXPECT_EQ(zbarDecode(made.image), words);
    }
    ScratchDir dir;
    std::string picture;
};

TEST_F(QrOptions, TheSymbolCarriesTheLevelAndTheSmallestVersionAsked) {
    struct Case {
        EcLevel level;
        int version;
        std::string words;
        int expected;  // the version the symbol has: the one asked, or larger when the words need it
    };
    const std::string longer(150, 'x');  // 154 bytes fit version 7 at L; H needs version 12
    const Case cases[] = {
        {EcLevel::L, 1, "https://e.com/1", 1},  // 17 bytes fit version 1 at L
        {EcLevel::M, 3, "https://example.com/1", 3},
        {EcLevel::Q, 7, "第1个 https://example.com/1", 7},
        {EcLevel::H, 9, "https://example.com/1", 9},
        {EcLevel::L, 1, longer, 7},
        {EcLevel::H, 1, longer, 12},
        {EcLevel::M, 10, longer, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(qrcode::levelName(c.level)) + " version " + std::to_string(c.version) + ", " +
                     std::to_string(c.words.size()) + " bytes");
        qrcode::QrSettings settings = settingsFor(c.words);
        settings.level = c.level;
        settings.version = c.version;
        const auto made = qrcode::renderColourQr(settings);
        ASSERT_TRUE(made) << made.error();
        const DrawnModules grid(made->image, made->modulePixels);
        EXPECT_EQ(readLevel(grid), c.level);
        EXPECT_EQ(readVersion(grid), c.expected);
        EXPECT_EQ(made->version, c.expected);
        expectReads(*made, c.words);
    }
}

TEST_F(QrOptions, MonoIsAGreyCodeWithThePictureInIt) {
    qrcode::QrSettings settings = settingsFor("https://example.com/mono");
    settings.colorized = false;
    const auto made = qrcode::renderColourQr(settings);
    ASSERT_TRUE(made) << made.error();
    std::size_t greys = 0;
    const auto& px = made->image.pixels;
    for (std::size_t i = 0; i < px.size(); i += 3) {
        ASSERT_TRUE(px[i] == px[i + 1] && px[i] == px[i + 2]) << "pixel " << i / 3;
        greys += px[i] != 0 && px[i] != 255;
    }
    EXPECT_GT(greys, px.size() / 3 / 10);  // the picture shows, in grey
    expectReads(*made, settings.words);
}

TEST_F(QrOptions, ContrastAndBrightnessGiveAnotherImageThatReads) {
    const qrcode::QrSettings plainTone = settingsFor("https://example.com/tone");
    qrcode::QrSettings toned = plainTone;
    toned.contrast = 1.6;
    toned.brightness = 0.8;
    const auto before = qrcode::renderColourQr(plainTone);
    const auto after = qrcode::renderColourQr(toned);
    ASSERT_TRUE(before) << before.error();
    ASSERT_TRUE(after) << after.error();
    EXPECT_NE(before->image.pixels, after->image.pixels);
    expectReads(*after, toned.words);
}

TEST_F(QrOptions, ValuesOutsideTheirRangeAreRefusedByTheMaker) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int version;
        double contrast, brightness;
    };
    for (const Case& c : {Case{0, 1, 1}, Case{41, 1, 1}, Case{1, 0, 1}, Case{1, 1, 10.5}, Case{1, nan, 1}, Case{1, 1, -1}}) {
        qrcode::QrSettings settings = settingsFor("x");
        settings.version = c.version;
        settings.contrast = c.contrast;
        settings.brightness = c.brightness;
        const auto made = qrcode::renderColourQr(settings);
        EXPECT_FALSE(made) << c.version << " " << c.contrast << " " << c.brightness;
    }
}

TEST(PictureTone, AdjustsAsAnEditorDoes) {
    struct Case {
        picture::PictureTone tone;
        std::vector<std::uint8_t> in, out;  // RGB pixels of a one-row picture
    };
    // Two greys of mean 150: contrast moves them from it, brightness scales them after.
    const Case cases[] = {
        {{2.0, 1.0, false}, {100, 100, 100, 200, 200, 200}, {50, 50, 50, 250, 250, 250}},
        {{2.0, 0.5, false}, {100, 100, 100, 200, 200, 200}, {25, 25, 25, 125, 125, 125}},
        {{0.5, 1.0, false}, {100, 100, 100, 200, 200, 200}, {125, 125, 125, 175, 175, 175}},
        // Each step is kept within 0-255 before the next, as an editor's is.
        {{10.0, 0.5, false}, {100, 100, 100, 200, 200, 200}, {0, 0, 0, 128, 128, 128}},
        {{1.0, 1.3, false}, {250, 10, 0}, {255, 13, 0}},
        // Grey is the luminance of what the other steps left.
        {{1.0, 1.0, true}, {255, 0, 0, 0, 0, 255}, {77, 77, 77, 29, 29, 29}},
        {{1.0, 2.0, true}, {100, 0, 0}, {60, 60, 60}},
        {{1.0, 1.0, false}, {1, 2, 3, 250, 251, 252}, {1, 2, 3, 250, 251, 252}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tone.contrast) + " " + std::to_string(c.tone.brightness) + (c.tone.grey ? " grey" : ""));
        picture::RgbImage image(static_cast<int>(c.in.size() / 3), 1);
        image.pixels = c.in;
        picture::adjustTone(image, c.tone);
        EXPECT_EQ(image.pixels, c.out);
    }
}

}  // namespace
}  // namespace tarvo::testing
