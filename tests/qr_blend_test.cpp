// Working the picture into the grid: sizes, solid function patterns, pushes only where and as far
// as needed, hue kept, colours kept, and working memory kept from one blend to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "qrcode/qr_blend.h"
#include "qrcode/qr_grid.h"

namespace tarvo::qrcode {
namespace {

int lum(const std::uint8_t* p) { return (77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8; }

picture::RgbImage filled(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    picture::RgbImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = image.at(x, y);
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    return image;
}

TEST(QrBlend, EveryVersionGetsAtLeastFourPixelsAModuleAndAFewHundredPixels) {
    for (int version = 1; version <= 40; ++version) {
        const int size = 17 + 4 * version;
        const int m = chooseModulePixels(size);
        EXPECT_GE(m, 4) << version;
        const int side = (size + 2 * kQuietZone) * m;
        EXPECT_GE(side, 500) << version;
        EXPECT_LE(side, 1000) << version;
    }
}

std::vector<int> margins(const ModuleGrid& grid, int margin) {
    return std::vector<int>(static_cast<std::size_t>(grid.size()) * static_cast<std::size_t>(grid.size()), margin);
}

TEST(QrBlend, QuietZoneWhiteFunctionPatternsSolidDataModulesPushedOnlyTheirWay) {
    const auto grid = encodeBytes("solid patterns", 1, EcLevel::H);
    ASSERT_TRUE(grid);
    const int n = grid->size();
    const int m = 9;
    const picture::RgbImage backdrop = filled(n * m, n * m, 200, 100, 50);  // luminance 125
    const picture::RgbImage image = blend(*grid, backdrop, m, margins(*grid, 20));
    ASSERT_EQ(image.width, (n + 8) * m);
    ASSERT_EQ(image.height, image.width);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const auto* p = image.at(x, y);
            const int mx = x / m - kQuietZone, my = y / m - kQuietZone;
            const std::array<int, 3> got{p[0], p[1], p[2]};
            if (mx < 0 || my < 0 || mx >= n || my >= n) {
                ASSERT_EQ(got, (std::array<int, 3>{255, 255, 255})) << "quiet zone " << x << "," << y;
            } else if (grid->function(mx, my)) {
                const int ink = grid->dark(mx, my) ? 0 : 255;
                ASSERT_EQ(got, (std::array<int, 3>{ink, ink, ink})) << "pattern " << x << "," << y;
            } else if (grid->dark(mx, my)) {
                // Darkened keeping the hue: the channels keep their ratios (to rounding).
                ASSERT_LE(lum(p), 125) << x << "," << y;
                ASSERT_NEAR(p[0], 2 * p[1], 2) << x << "," << y;
                ASSERT_NEAR(p[1], 2 * p[2], 2) << x << "," << y;
            } else {
                // Lightened towards white: the distances to white keep their ratios.
                ASSERT_GE(lum(p), 124) << x << "," << y;  // rounding of the channels
                ASSERT_NEAR((255 - p[1]) * 55, (255 - p[0]) * 155, 2 * 155) << x << "," << y;
                ASSERT_NEAR((255 - p[2]) * 155, (255 - p[1]) * 205, 2 * 205) << x << "," << y;
            }
        }
}

TEST(QrBlend, CentreChangesFirstAndOnlyAsFarAsNeeded) {
    const auto grid = encodeBytes("centre first", 1, EcLevel::H);
    const int n = grid->size();
    const int m = 12;
    const picture::RgbImage grey = filled(n * m, n * m, 128, 128, 128);
    // The threshold held at 128 everywhere: near the finders it would follow their light.
    BlendTuning mid;
    mid.thresholdLow = mid.thresholdHigh = 128;
    const picture::RgbImage image = blend(*grid, grey, m, margins(*grid, 20), mid);
    int untouchedCorners = 0, dataModules = 0;
    for (int my = 0; my < n; ++my)
        for (int mx = 0; mx < n; ++mx) {
            if (grid->function(mx, my)) continue;
            ++dataModules;
            const int x = (mx + kQuietZone) * m, y = (my + kQuietZone) * m;
            const int centre = lum(image.at(x + m / 2, y + m / 2));
            // On mid-grey every module needs a push, strongest in the middle.
            if (grid->dark(mx, my))
                EXPECT_LT(centre, 128 - 20) << mx << "," << my;
            else
                EXPECT_GT(centre, 128 + 20) << mx << "," << my;
            untouchedCorners += lum(image.at(x, y)) == 128;
        }
    // The picture stays round the centre: most module corners are still the picture.
    EXPECT_GT(untouchedCorners * 10, dataModules * 8) << untouchedCorners << " of " << dataModules;

    // A backdrop that already shows the code clearly enough is left exactly as it is.
    picture::RgbImage firm(n * m, n * m);
    for (int y = 0; y < n * m; ++y)
        for (int x = 0; x < n * m; ++x) {
            auto* p = firm.at(x, y);
            const bool dark = grid->dark(x / m, y / m);
            p[0] = dark ? 60 : 210;
            p[1] = dark ? 40 : 200;
            p[2] = dark ? 50 : 190;
        }
    const picture::RgbImage kept = blend(*grid, firm, m, margins(*grid, 20), mid);
    int keptModules = 0;
    for (int my = 0; my < n; ++my)
        for (int mx = 0; mx < n; ++mx) {
            if (grid->function(mx, my)) continue;
            bool same = true;
            for (int y = my * m; y < (my + 1) * m; ++y)
                for (int x = mx * m; x < (mx + 1) * m; ++x)
                    same = same && std::equal(firm.at(x, y), firm.at(x, y) + 3, kept.at(x + kQuietZone * m, y + kQuietZone * m));
            keptModules += same;
        }
    // Only a few modules with light all round (or dark all round) need their centre pushed.
    EXPECT_GT(keptModules * 3, dataModules * 2) << keptModules << " of " << dataModules;
}

TEST(QrBlend, LargerMarginsChangeMoreAndTheLargestIsThePlainCode) {
    const auto grid = encodeBytes("margins", 1, EcLevel::H);
    const int n = grid->size();
    const int m = 8;
    // Half the backdrop near black, half near white: both kinds of module meet a hostile ground.
    picture::RgbImage backdrop = filled(n * m, n * m, 20, 20, 30);
    for (int y = 0; y < n * m; ++y)
        for (int x = n * m / 2; x < n * m; ++x) {
            auto* p = backdrop.at(x, y);
            p[0] = 240, p[1] = 235, p[2] = 250;
        }
    const picture::RgbImage plain = blend(*grid, backdrop, m, margins(*grid, kSolidMargin));
    long previous = -1;
    for (const int margin : {0, 20, 40, 80, kSolidMargin}) {
        const picture::RgbImage image = blend(*grid, backdrop, m, margins(*grid, margin));
        long changed = 0;
        for (int y = 0; y < n * m; ++y)
            for (int x = 0; x < n * m; ++x) changed += std::abs(lum(image.at(x + kQuietZone * m, y + kQuietZone * m)) - lum(backdrop.at(x, y)));
        EXPECT_GT(changed, previous) << margin;
        previous = changed;
    }
    for (std::size_t i = 0; i < plain.pixels.size(); ++i) ASSERT_TRUE(plain.pixels[i] == 0 || plain.pixels[i] == 255) << i;
    // No picture at all (or one of the wrong size): the plain code too.
    EXPECT_EQ(qrcode::blend(*grid, picture::RgbImage(), m, margins(*grid, 20)).pixels, plain.pixels);

    // One module's margin reaches it alone.
    std::vector<int> one = margins(*grid, 0);
    int target = -1;
    for (int i = 0; i < n * n && target < 0; ++i)
        if (!grid->function(i % n, i / n) && !grid->dark(i % n, i / n) && i % n < n / 2) target = i;
    ASSERT_GE(target, 0);
    one[static_cast<std::size_t>(target)] = kSolidMargin;
    const picture::RgbImage single = blend(*grid, backdrop, m, one);
    const picture::RgbImage none = blend(*grid, backdrop, m, margins(*grid, 0));
    const int tx = (target % n + kQuietZone) * m, ty = (target / n + kQuietZone) * m;
    for (int y = 0; y < m; ++y)
        for (int x = 0; x < m; ++x) ASSERT_EQ(lum(single.at(tx + x, ty + y)), 255);
    int differing = 0;
    for (int y = 0; y < single.height; ++y)
        for (int x = 0; x < single.width; ++x) differing += lum(single.at(x, y)) != lum(none.at(x, y));
    EXPECT_LE(differing, 9 * m * m);  // the module and, through their thresholds, at most its neighbours
}

TEST(QrBlend, BackdropIsTheCentreSquareOfThePicture) {
    // Three vertical bands; only the middle one is square and centred.
    picture::RgbImage picture(90, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 90; ++x) {
            auto* p = picture.at(x, y);
            p[0] = x < 30 ? 255 : 0;
            p[1] = x >= 30 && x < 60 ? 255 : 0;
            p[2] = x >= 60 ? 255 : 0;
        }
    for (int side : {10, 30, 77}) {  // shrink, same size, enlarge
        const picture::RgbImage back = prepareBackdrop(picture, side);
        ASSERT_EQ(back.width, side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const auto* p = back.at(x, y);
                ASSERT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{0, 255, 0})) << side;
            }
    }
}

TEST(QrBlend, ShrinkingAveragesAndEnlargingIsSmooth) {
    picture::RgbImage checker(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const std::uint8_t v = (x + y) % 2 ? 255 : 0;
            auto* p = checker.at(x, y);
            p[0] = p[1] = p[2] = v;
        }
    const picture::RgbImage small = prepareBackdrop(checker, 10);
    for (auto v : small.pixels) EXPECT_NEAR(v, 128, 1);

    picture::RgbImage two(2, 2);
    two.at(0, 0)[0] = two.at(0, 1)[0] = 0;
    two.at(1, 0)[0] = two.at(1, 1)[0] = 255;
    const picture::RgbImage big = prepareBackdrop(two, 20);
    for (int x = 1; x < 20; ++x) EXPECT_GE(big.at(x, 5)[0], big.at(x - 1, 5)[0]);
    EXPECT_LT(big.at(0, 5)[0], 20);
    EXPECT_GT(big.at(19, 5)[0], 235);
    EXPECT_GT(big.at(10, 5)[0], 90);
    EXPECT_LT(big.at(10, 5)[0], 165);
}

TEST(QrBlend, BackdropOfThePicturesOwnSizeKeepsItsColours) {
    // Left column (100, 50, 200), right column (200, 150, 0).
    picture::RgbImage picture(2, 2);
    for (int y = 0; y < 2; ++y) {
        auto* l = picture.at(0, y);
        auto* r = picture.at(1, y);
        l[0] = 100, l[1] = 50, l[2] = 200;
        r[0] = 200, r[1] = 150, r[2] = 0;
    }
    EXPECT_EQ(qrcode::prepareBackdrop(picture, 2).pixels, picture.pixels);
}

TEST(QrBlend, WorkingMemoryKeptBetweenBlendsChangesNothing) {
    // The generator keeps the blend's memory from round to round, while margins rise and modules
    // turn solid; a caller may also move on to another symbol. Each image must be the one fresh
    // memory gives.
    const auto small = encodeBytes("scratch", 1, EcLevel::H);
    const auto large = encodeBytes(std::string(60, 's'), 1, EcLevel::H);
    ASSERT_TRUE(small && large);
    BlendScratch scratch;
    struct Step {
        const ModuleGrid& grid;
        int m;
        int margin;
        bool someSolid;
    };
    for (const Step& step : {Step{*small, 9, 8, false}, Step{*small, 9, 40, true}, Step{*large, 5, 8, false},
                             Step{*small, 12, 0, true}}) {
        const int n = step.grid.size(), m = step.m;
        picture::RgbImage backdrop(n * m, n * m);
        for (int y = 0; y < n * m; ++y)
            for (int x = 0; x < n * m; ++x) {
                auto* p = backdrop.at(x, y);
                p[0] = static_cast<std::uint8_t>(x * 255 / (n * m)), p[1] = static_cast<std::uint8_t>(y * 255 / (n * m)), p[2] = 128;
            }
        std::vector<int> each = margins(step.grid, step.margin);
        if (step.someSolid)
            for (std::size_t i = 0; i < each.size(); i += 7) each[i] = kSolidMargin;
        SCOPED_TRACE(std::to_string(n) + " modules, " + std::to_string(m) + " px, margin " + std::to_string(step.margin));
        EXPECT_EQ(qrcode::blend(step.grid, backdrop, m, each, {}, &scratch).pixels,
                  blend(step.grid, backdrop, m, each).pixels);
    }
}

}  // namespace
}  // namespace tarvo::qrcode
