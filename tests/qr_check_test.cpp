// The capture battery: what it accepts, what it refuses, and what it tells the blend.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <span>
#include <string_view>

#include "qrcode/verify/decoders.h"
#include "qrcode/qr_blend.h"
#include "qrcode/verify/qr_check.h"
#include "qrcode/qr_grid.h"
#include "qrcode/weak_modules.h"

namespace tarvo::qrcode::verify {
namespace {

const Capture& capture(std::string_view name) {
    for (const Capture& c : captures())
        if (std::string_view(c.name).find(name) != std::string_view::npos) return c;
    throw std::runtime_error("no capture " + std::string(name));
}

// The build's readers; without any, the test fails with the reason.
std::span<const Reader> loadedReaders() {
    const auto readers = qrReaders();
    if (!readers) throw std::runtime_error(readers.error());
    return *readers;
}

picture::RgbImage plainCode(const ModuleGrid& grid, int m) {
    return blend(grid, picture::RgbImage(), m,
                 std::vector<int>(static_cast<std::size_t>(grid.size()) * grid.size(), kSolidMargin));
}

TEST(QrBattery, BothReadersAreLoadedAndThePlainCodePassesEveryCapture) {
    const auto loaded = qrReaders();
    ASSERT_TRUE(loaded) << loaded.error();
    const std::span<const Reader> readers = *loaded;
    // The same two, in the same order, on Linux and on Windows: the battery decides alike.
    ASSERT_EQ(readers.size(), 2u);
    EXPECT_STREQ(readers[0].name, "ZXing");
    EXPECT_STREQ(readers[1].name, "zbar");
    struct Case {
        const char* text;
        int modulePixels;
    };
    for (const Case c : {Case{"https://t.cn/x7Qa", 4}, Case{"你好，世界！二维码", 10}, Case{"https://www.example.com/products/category/item?id=1234567&ref=homepage", 7}}) {
        SCOPED_TRACE(c.text);
        const auto grid = encodeBytes(c.text, 1, EcLevel::H, true);
        ASSERT_TRUE(grid);
        const BatteryOutcome outcome = runBattery(readers, toGrey(plainCode(*grid, c.modulePixels)), grid->size() + 2 * kQuietZone, c.text);
        EXPECT_TRUE(outcome.passed) << (outcome.capture >= 0 ? captures()[static_cast<std::size_t>(outcome.capture)].name : "")
                                    << " / " << outcome.reader;
    }
}

TEST(QrBattery, TheCheckComparesTheTextReadersShowSoAnUnmarkedChineseCodeFails) {
    // Unmarked, zbar takes the bytes for ISO-8859-1 or Shift JIS ("ä½ å¥½", "隨ｬ1荳ｪ …"): the
    // check must see that, and the UTF-8 designator must cure it. ASCII reads alike either way.
    const std::span<const Reader> readers = loadedReaders();
    struct Case {
        const char* text;
        bool unmarkedReads;
    };
    for (const Case c : {Case{"你好", false}, Case{"第1个 https://example.com/1", false}, Case{"https://example.com/大图", false},
                         Case{"caf\xC3\xA9 cr\xC3\xA8me", false}, Case{"C:\\tarvo ~1 ¥", false},
                         Case{"C:\\tarvo ~1 #$%", true}}) {
        SCOPED_TRACE(c.text);
        const auto unmarked = encodeBytes(c.text, 1, EcLevel::H, false);
        const auto marked = encodeBytes(c.text, 1, EcLevel::H, true);
        ASSERT_TRUE(unmarked && marked);
        EXPECT_EQ(decodesTo(readers, plainCode(*unmarked, 6), c.text), c.unmarkedReads);
        EXPECT_TRUE(decodesTo(readers, plainCode(*marked, 6), c.text));
    }
}

TEST(QrBattery, EveryMaskPatternReadsAndTheFormatNamesIt) {
    // Version 7 also carries version information, which re-masking must leave alone.
    for (const int version : {1, 7}) {
        const std::string text = "mask " + std::to_string(version);
        const auto grid = encodeBytes(text, version, EcLevel::H);
        ASSERT_TRUE(grid);
        const int n = grid->size(), original = grid->mask(EcLevel::H);
        ASSERT_GE(original, 0);
        for (int mask = 0; mask < 8; ++mask) {
            SCOPED_TRACE(std::to_string(version) + " / " + std::to_string(mask));
            const ModuleGrid masked = grid->withMask(mask, EcLevel::H);
            EXPECT_EQ(masked.mask(EcLevel::H), mask);
            EXPECT_TRUE(decodesTo(loadedReaders(), plainCode(masked, 5), text));
            // Data modules change exactly where the two masks differ; function modules only in
            // the format information.
            int formatChanges = 0;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const bool changed = masked.dark(x, y) != grid->dark(x, y);
                    if (grid->function(x, y))
                        formatChanges += changed;
                    else
                        EXPECT_EQ(changed, maskFlips(mask, x, y) != maskFlips(original, x, y)) << x << "," << y;
                }
            if (mask == original) {
                EXPECT_EQ(formatChanges, 0);
            }
        }
    }
}

TEST(QrBattery, RefusesOtherBytesAndImagesWithoutACode) {
    const auto grid = encodeBytes("RIGHT TEXT", 1, EcLevel::H);
    const int across = grid->size() + 2 * kQuietZone;
    const GreyImage code = toGrey(plainCode(*grid, 6));
    for (const char* other : {"RIGHT TEX", "RIGHT TEXT!", "right text", ""}) {
        const BatteryOutcome outcome = runBattery(loadedReaders(), code, across, other);
        EXPECT_FALSE(outcome.passed) << other;
        EXPECT_EQ(outcome.capture, 0) << other;  // found out at the first capture already
    }
    EXPECT_FALSE(runBattery(loadedReaders(), GreyImage(across * 6, across * 6, 128), across, "RIGHT TEXT").passed);
    EXPECT_FALSE(decodesTo(loadedReaders(), picture::RgbImage(across * 6, across * 6), "RIGHT TEXT"));
    EXPECT_TRUE(decodesTo(loadedReaders(), plainCode(*grid, 6), "RIGHT TEXT"));
}

TEST(QrBattery, CapturesAreTheSameEveryTimeAndSizedAsSaid) {
    const auto grid = encodeBytes("same every time", 1, EcLevel::H);
    const int m = 7, across = grid->size() + 2 * kQuietZone;
    const GreyImage code = toGrey(plainCode(*grid, m));
    ASSERT_GE(captures().size(), 5u);
    for (const Capture& capture : captures()) {
        SCOPED_TRACE(capture.name);
        const Captured a = capture.take(code, across), b = capture.take(code, across);
        EXPECT_EQ(a.image.pixels, b.image.pixels);
        ASSERT_GT(a.image.width, 0);
        // The symbol's centre lands inside the capture.
        double u = 0, v = 0;
        a.where.apply(code.width / 2.0, code.height / 2.0, &u, &v);
        EXPECT_GT(u, 0);
        EXPECT_LT(u, a.image.width);
        EXPECT_GT(v, 0);
        EXPECT_LT(v, a.image.height);
    }
    // The small captures are as small as their names say.
    EXPECT_EQ(capture("2 px").take(code, across).image.width, 2 * across);
    EXPECT_EQ(capture("full size").take(code, across).image.pixels, code.pixels);
}

TEST(QrBattery, WeakModulesAreTheOnesAReaderWouldGetWrong) {
    const auto grid = encodeBytes("weak modules", 1, EcLevel::H);
    const int n = grid->size(), m = 8, across = n + 2 * kQuietZone;
    picture::RgbImage image = plainCode(*grid, m);
    // Sharp captures of the plain code read every module right (blurred ones may not: a light
    // module among dark ones turns grey).
    for (const char* sharp : {"full size", "2 px"})
        EXPECT_TRUE(weakModules(capture(sharp).take(toGrey(image), across), *grid, m, kQuietZone, 8).empty()) << sharp;

    // Two data modules painted the wrong colour: exactly those are weak at full size and at two
    // pixels a module.
    std::vector<int> painted;
    for (int i = 0; i < n * n && painted.size() < 2; i += 37)
        if (!grid->function(i % n, i / n)) painted.push_back(i);
    for (const int i : painted) {
        const std::uint8_t ink = grid->dark(i % n, i / n) ? 255 : 0;
        for (int y = 0; y < m; ++y)
            for (int x = 0; x < m; ++x) {
                auto* p = image.at((i % n + kQuietZone) * m + x, (i / n + kQuietZone) * m + y);
                p[0] = p[1] = p[2] = ink;
            }
    }
    // They are read wrong, not merely close: short of the slack by more than the slack itself.
    const GreyImage grey = toGrey(image);
    for (const char* name : {"full size", "2 px"}) {
        const std::vector<WeakModule> weak = weakModules(capture(name).take(grey, across), *grid, m, kQuietZone, 8);
        std::vector<int> found;
        for (const WeakModule& module : weak) {
            found.push_back(module.index);
            EXPECT_GT(module.shortBy, 8) << name;
        }
        EXPECT_EQ(found, painted) << name;
    }
}

}  // namespace
}  // namespace tarvo::qrcode::verify
