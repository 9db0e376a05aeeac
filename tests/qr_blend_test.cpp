// Working the picture into the grid: sizes, exact centring, solid function patterns, tones.
#include <gtest/gtest.h>

#include "qrgen/qr_blend.h"
#include "qrgen/qr_grid.h"

namespace tarvo::qrgen {
namespace {

int lum(const std::uint8_t* p) { return (77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8; }

RgbImage filled(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    RgbImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = image.at(x, y);
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    return image;
}

TEST(QrBlend, CentreSquareKeepsTheModulesParity) {
    struct Case {
        int module;
        double fraction;
        int centre;
    };
    for (const Case c : {Case{4, 0.45, 2}, Case{5, 0.45, 3}, Case{6, 0.45, 2}, Case{10, 0.45, 4}, Case{11, 0.45, 5},
                         Case{18, 0.45, 8}, Case{21, 0.45, 9}, Case{23, 0.45, 11}, Case{10, 0.65, 6}, Case{7, 1.0, 7},
                         Case{4, 0.1, 2}, Case{5, 0.1, 1}}) {
        EXPECT_EQ(centreSquarePixels(c.module, c.fraction), c.centre) << c.module << " × " << c.fraction;
    }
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

TEST(QrBlend, QuietZoneFunctionPatternsAndCentredSquares) {
    const auto grid = encodeBytes("centred squares", 1, EcLevel::H);
    ASSERT_TRUE(grid);
    const int n = grid->size();
    const int m = 11;  // odd module, odd square
    const RgbImage backdrop = filled(n * m, n * m, 200, 100, 50);
    const RgbImage image = blend(*grid, backdrop, m, strengthStep(0));
    ASSERT_EQ(image.width, (n + 8) * m);
    const int centre = centreSquarePixels(m, 0.45);
    ASSERT_EQ(centre, 5);
    const int lo = (m - centre) / 2;

    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const auto* p = image.at(x, y);
            const int mx = x / m - kQuietZone, my = y / m - kQuietZone;
            std::array<int, 3> want{};
            if (mx < 0 || my < 0 || mx >= n || my >= n) {
                want = {255, 255, 255};
            } else {
                const int ink = grid->dark(mx, my) ? 0 : 255;
                const int px = x % m, py = y % m;
                const bool inCentre = px >= lo && px < lo + centre && py >= lo && py < lo + centre;
                if (grid->function(mx, my) || inCentre)
                    want = {ink, ink, ink};
                else
                    want = {200, 100, 50};
            }
            ASSERT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), want) << "pixel " << x << "," << y;
        }
    }
    // Exactly centred: as much room to the left of the square as to the right.
    EXPECT_EQ(lo, m - lo - centre);
}

TEST(QrBlend, StrongerStepsPullThePictureTowardsEachModulesColour) {
    const auto grid = encodeBytes("strength", 1, EcLevel::H);
    const int n = grid->size();
    const int m = 8;
    // Half the backdrop near black, half near white: both kinds of module meet a hostile ground.
    RgbImage backdrop = filled(n * m, n * m, 20, 20, 30);
    for (int y = 0; y < n * m; ++y)
        for (int x = n * m / 2; x < n * m; ++x) {
            auto* p = backdrop.at(x, y);
            p[0] = 240, p[1] = 235, p[2] = 250;
        }
    int previousSquare = 0;
    for (int step = 0; step < strengthSteps(); ++step) {
        const Strength s = strengthStep(step);
        const int square = centreSquarePixels(m, s.centreFraction);
        EXPECT_GE(square, previousSquare) << step;
        previousSquare = square;
        const RgbImage image = blend(*grid, backdrop, m, s);
        for (int my = 0; my < n; ++my)
            for (int mx = 0; mx < n; ++mx) {
                if (grid->function(mx, my)) continue;
                const auto* corner = image.at((mx + kQuietZone) * m, (my + kQuietZone) * m);
                if (grid->dark(mx, my))
                    EXPECT_LE(lum(corner), s.darkCeiling + 1) << step;
                else
                    EXPECT_GE(lum(corner), s.lightFloor - 1) << step;
            }
    }
    // The last step is the plain code: nothing of the picture is left.
    const RgbImage plain = blend(*grid, backdrop, m, strengthStep(strengthSteps() - 1));
    for (std::size_t i = 0; i < plain.pixels.size(); ++i)
        ASSERT_TRUE(plain.pixels[i] == 0 || plain.pixels[i] == 255) << i;
}

TEST(QrBlend, BackdropIsTheCentreSquareOfThePicture) {
    // Three vertical bands; only the middle one is square and centred.
    RgbImage picture(90, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 90; ++x) {
            auto* p = picture.at(x, y);
            p[0] = x < 30 ? 255 : 0;
            p[1] = x >= 30 && x < 60 ? 255 : 0;
            p[2] = x >= 60 ? 255 : 0;
        }
    for (int side : {10, 30, 77}) {  // shrink, same size, enlarge
        const RgbImage back = prepareBackdrop(picture, side, {});
        ASSERT_EQ(back.width, side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const auto* p = back.at(x, y);
                ASSERT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{0, 255, 0})) << side;
            }
    }
}

TEST(QrBlend, ShrinkingAveragesAndEnlargingIsSmooth) {
    RgbImage checker(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const std::uint8_t v = (x + y) % 2 ? 255 : 0;
            auto* p = checker.at(x, y);
            p[0] = p[1] = p[2] = v;
        }
    const RgbImage small = prepareBackdrop(checker, 10, {});
    for (auto v : small.pixels) EXPECT_NEAR(v, 128, 1);

    RgbImage two(2, 2);
    two.at(0, 0)[0] = two.at(0, 1)[0] = 0;
    two.at(1, 0)[0] = two.at(1, 1)[0] = 255;
    const RgbImage big = prepareBackdrop(two, 20, {});
    for (int x = 1; x < 20; ++x) EXPECT_GE(big.at(x, 5)[0], big.at(x - 1, 5)[0]);
    EXPECT_LT(big.at(0, 5)[0], 20);
    EXPECT_GT(big.at(19, 5)[0], 235);
    EXPECT_GT(big.at(10, 5)[0], 90);
    EXPECT_LT(big.at(10, 5)[0], 165);
}

TEST(QrBlend, ToneSettingsDoWhatTheirNamesSay) {
    // Left column (100, 50, 200), right column (200, 150, 0).
    RgbImage picture(2, 2);
    for (int y = 0; y < 2; ++y) {
        auto* l = picture.at(0, y);
        auto* r = picture.at(1, y);
        l[0] = 100, l[1] = 50, l[2] = 200;
        r[0] = 200, r[1] = 150, r[2] = 0;
    }
    auto at = [](const RgbImage& i, int x, int c) { return static_cast<int>(i.at(x, 0)[c]); };

    const RgbImage same = prepareBackdrop(picture, 2, {true, 1.0, 1.0});
    EXPECT_EQ(same.pixels, picture.pixels);

    const RgbImage darker = prepareBackdrop(picture, 2, {true, 1.0, 0.5});
    EXPECT_EQ(at(darker, 0, 0), 50);
    EXPECT_EQ(at(darker, 1, 1), 75);
    const RgbImage brighter = prepareBackdrop(picture, 2, {true, 1.0, 1.5});
    EXPECT_EQ(at(brighter, 0, 0), 150);
    EXPECT_EQ(at(brighter, 1, 0), 255);

    const RgbImage flat = prepareBackdrop(picture, 2, {true, 0.0, 1.0});
    EXPECT_EQ(at(flat, 0, 0), at(flat, 1, 2));  // everything the mean brightness

    const RgbImage harder = prepareBackdrop(picture, 2, {true, 1.5, 1.0});
    EXPECT_GT(std::abs(at(harder, 0, 1) - at(harder, 1, 1)), std::abs(at(same, 0, 1) - at(same, 1, 1)));

    const RgbImage grey = prepareBackdrop(picture, 2, {false, 1.0, 1.0});
    for (int x = 0; x < 2; ++x) {
        EXPECT_EQ(at(grey, x, 0), at(grey, x, 1));
        EXPECT_EQ(at(grey, x, 1), at(grey, x, 2));
    }
    EXPECT_LT(at(grey, 0, 0), at(grey, 1, 0));
}

}  // namespace
}  // namespace tarvo::qrgen
