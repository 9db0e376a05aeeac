// The colour QR code is made with whole-number or exactly-rounded arithmetic only, so the Linux
// and the Windows program make the same pixels from the same input: both builds run this test
// against the same checksums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <string>
#include <vector>

#include "qrcode/verify/decoders.h"
#include "picture/gif_write.h"
#include "picture/png_write.h"
#include "qrcode/qr_blend.h"
#include "qrcode/verify/qr_check.h"
#include "qrcode/qr_grid.h"
#include "qrcode/qr_make.h"
#include "digest.h"
#include "scratch.h"

namespace tarvo::testing {
namespace {

// The digests below were first taken from a start one digit short of FNV's own; kept, so that they
// stay the ones both platforms have always been held to.
std::uint64_t digest(const std::vector<std::uint8_t>& pixels) { return fnv1a(pixels, 1469598103934665603ULL); }

/// A picture with smooth colour, hard edges and fine texture, from whole numbers alone.
picture::RgbImage picture(int width, int height) {
    picture::RgbImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = image.at(x, y);
            const int d = (x - width / 3) * (x - width / 3) + (y - height / 2) * (y - height / 2);
            p[0] = static_cast<std::uint8_t>(x * 255 / width);
            p[1] = static_cast<std::uint8_t>(d < width * width / 16 ? 40 : 200 - y * 150 / height);
            p[2] = static_cast<std::uint8_t>((x * 7 + y * 13) % 97 + 80);
        }
    return image;
}

TEST(QrSameEverywhere, BlendAndCapturesGiveTheseChecksums) {
    const auto grid = qrcode::encodeBytes("https://www.example.com/tarvo", 1, qrcode::EcLevel::H);
    ASSERT_TRUE(grid);
    const int n = grid->size(), m = qrcode::chooseModulePixels(n), across = n + 2 * qrcode::kQuietZone;
    const std::vector<int> margins(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 16);
    const picture::RgbImage image = qrcode::blend(*grid, picture(n * m, n * m), m, margins);
    EXPECT_EQ(digest(image.pixels), 5440279785912255955ULL);
    const qrcode::verify::GreyImage grey = qrcode::verify::toGrey(image);
    std::vector<std::uint64_t> got;
    for (const qrcode::verify::Capture& capture : qrcode::verify::captures())
        got.push_back(digest(capture.take(grey, across).image.pixels));
    EXPECT_EQ(got, (std::vector<std::uint64_t>{17366702620935035679ULL, 9191310469094550105ULL, 13155897102644838251ULL,
                                               6991697486602344406ULL, 9618069519231917509ULL, 17065005049147611735ULL,
                                               1175172762805708907ULL}));
}

TEST(QrSameEverywhere, TheGeneratorMakesTheSameImageFromTheSameFile) {
    ASSERT_TRUE(qrcode::verify::qrReaders()) << qrcode::verify::qrReaders().error();
    const ScratchDir dir;
    const auto file = dir.path() / "picture.png";
    const auto written = picture::writePng(file, picture(640, 480));
    ASSERT_TRUE(written) << written.error();
    qrcode::QrSettings settings;
    settings.words = "你好，tarvo！https://www.example.com/";
    settings.picture = file.string();
    const auto result = qrcode::renderColourQr(settings);
    ASSERT_TRUE(result) << result.error();
    const qrcode::MadeQr& made = *result;
    // Marked as UTF-8, and proven by the same two readers on both platforms.
    EXPECT_EQ(made.rounds, 3);
    EXPECT_EQ(digest(made.image.pixels), 4030921239719833546ULL);
}

TEST(QrSameEverywhere, AnAnimatedCodeIsTheSameFile) {
    ASSERT_TRUE(qrcode::verify::qrReaders()) << qrcode::verify::qrReaders().error();
    const ScratchDir dir;
    const auto file = dir.path() / "moving.gif";
    {
        // Three frames of the picture, each cut further to the right, written by the program's own
        // GIF writer: colour reduction and LZW are pinned with the code.
        std::string bytes;
        picture::GifWriter writer([&bytes](std::string_view piece) {
            bytes += piece;
            return true;
        });
        ASSERT_TRUE(writer.begin(240, 240, 0));
        const picture::RgbImage wide = picture(480, 240);
        for (int i = 0; i < 3; ++i) {
            picture::RgbImage frame(240, 240);
            for (int y = 0; y < 240; ++y) std::copy_n(wide.at(i * 60, y), 240 * 3, frame.at(0, y));
            const auto reduced = picture::quantise(frame);
            ASSERT_TRUE(reduced);
            ASSERT_TRUE(writer.frame(*reduced, 12));
        }
        ASSERT_TRUE(writer.finish());
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    qrcode::QrSettings settings;
    settings.words = "https://www.example.com/动图";
    settings.picture = file.string();
    std::vector<std::uint8_t> out;
    const auto made = qrcode::writeAnimatedQr(settings, [&out](std::string_view piece) {
        out.insert(out.end(), piece.begin(), piece.end());
        return true;
    });
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(made->rounds, (std::vector<int>{2, 2, 3}));
    EXPECT_EQ(digest(out), 16604617098014801627ULL);
}

}  // namespace
}  // namespace tarvo::testing
