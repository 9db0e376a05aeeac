// The step a build without a decoder draws at (the Windows program) must scan whatever the
// picture: proved here, where ZXing and zbar are at hand, over every fixture and text.
#include <gtest/gtest.h>

#include "qr_decoders.h"
#include "qr_fixtures.h"
#include "qrgen/qr_blend.h"
#include "qrgen/qr_check.h"
#include "qrgen/qr_grid.h"
#include "qrgen/qr_make.h"

namespace tarvo::testing {
namespace {

namespace fs = std::filesystem;

// The round trips' texts: short, a long address, Chinese, 1000 bytes (the largest code), empty.
std::vector<std::pair<const char*, std::string>> texts() {
    std::string thousand;
    const std::string pieces[] = {"Lorem ipsum ", "数据 ", "0123456789 ", "QR/码? "};
    for (std::size_t i = 0; thousand.size() < 1000; ++i) thousand += pieces[i % 4];
    thousand.resize(1000);
    return {
        {"Ascii", "Hello, tarvo! 123 abc XYZ"},
        {"LongUrl",
         "https://www.example.com/search/results/page?query=colour%20qr%20code&lang=zh-CN&page=3&sort=desc"
         "&filter=images#top"},
        {"Chinese", "你好，世界！二维码里的中文：提示、文字和网页。"},
        {"ThousandBytes", thousand},
        {"Empty", ""},
    };
}

// Both decoders, at full size and (ZXing) in the far view the checked build also demands.
void expectScans(const qrgen::MadeQr& made, const std::string& text) {
    const int across = made.version * 4 + 17 + 2 * qrgen::kQuietZone;
    EXPECT_TRUE(qrgen::scansAs(made.image, across, text)) << "ZXing";
    EXPECT_EQ(zbarDecode(made.image), text) << "zbar";
}

qrgen::MadeQr fixedStep(const fs::path& picture, const std::string& text) {
    platform::QrSettings settings;
    settings.words = text;
    settings.picture = picture.string();
    qrgen::MadeQr made;
    std::string error;
    EXPECT_TRUE(qrgen::renderColourQr(settings, &made, &error, qrgen::Verification::FixedStep)) << error;
    EXPECT_EQ(made.strengthStep, qrgen::kFixedStrengthStep);
    return made;
}

TEST(FixedStrength, EveryFixtureAndTextDecodesWithZxingAndZbar) {
    const ScratchDir dir;
    for (const Fixture f : {Fixture::Dark, Fixture::Light, Fixture::Busy, Fixture::Transparent, Fixture::Palette,
                            Fixture::SixteenBit}) {
        const fs::path picture = dir.path() / (fixtureName(f) + ".png");
        writeFixture(picture, f);
        for (const auto& [name, text] : texts()) {
            SCOPED_TRACE(fixtureName(f) + " " + name);
            expectScans(fixedStep(picture, text), text);
        }
    }
}

TEST(FixedStrength, APictureThatIsAnotherCodeStillGivesTheRightText) {
    // Worst case for an unchecked image: the picture is the module pattern of a different text.
    const ScratchDir dir;
    const fs::path picture = dir.path() / "other.png";
    const int otherVersion = writeOtherCodePicture(picture, "WRONG TEXT");
    const auto made = fixedStep(picture, "RIGHT TEXT");
    ASSERT_EQ(made.version, otherVersion);
    expectScans(made, "RIGHT TEXT");
}

TEST(FixedStrength, ThePictureStillShows) {
    // A step that scans only because it is the plain code would lose what the screen is for.
    const ScratchDir dir;
    const fs::path picture = dir.path() / "busy.png";
    writeFixture(picture, Fixture::Busy);
    const auto made = fixedStep(picture, "Hello, tarvo!");
    const auto grid = qrgen::encodeBytes("Hello, tarvo!", 1, qrgen::EcLevel::H);
    ASSERT_TRUE(grid);
    const int m = made.modulePixels, q = qrgen::kQuietZone * m;
    std::size_t dataPixels = 0, picturePixels = 0;
    for (int y = 0; y < grid->size() * m; ++y)
        for (int x = 0; x < grid->size() * m; ++x) {
            if (grid->function(x / m, y / m)) continue;
            const auto* p = made.image.at(x + q, y + q);
            ++dataPixels;
            picturePixels += !((p[0] == 0 && p[1] == 0 && p[2] == 0) || (p[0] == 255 && p[1] == 255 && p[2] == 255));
        }
    EXPECT_GT(picturePixels * 100, dataPixels * 15) << picturePixels << " of " << dataPixels;
}

}  // namespace
}  // namespace tarvo::testing
