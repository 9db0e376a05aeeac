// Reading every PNG layout into 8-bit RGB over white, refusing bad files, writing safely.
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>

#include "qr_fixtures.h"
#include "picture/picture_io.h"
#include "picture/png_write.h"

namespace tarvo::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Samples are packed as PNG rows: each row starts on a new byte, and 16-bit samples put the high
// byte first. Expected is 18 bytes in every case, 3 × 2 pixels of three channels.
struct LayoutCase {
    const char* name;
    PngLayout layout;
    Bytes samples;   // 3 × 2 pixels in the layout's own format
    Bytes expected;  // 3 × 2 RGB pixels as read
};

// Each grey becomes three equal bytes, so {255, 100} gives 255, 255, 255, 100, 100, 100.
Bytes rgbOfGrey(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.insert(out.end(), 3, static_cast<std::uint8_t>(v));
    return out;
}

// Fields in order: colour type, bits per sample, interlaced, palette RGB bytes, palette alphas,
// whether a colour key is set, and the key's value.
const PngLayout kGrey1{PNG_COLOR_TYPE_GRAY, 1, false, {}, {}, false, 0};

std::vector<LayoutCase> layoutCases() {
    std::vector<LayoutCase> cases;
    auto add = [&](const char* name, PngLayout layout, Bytes samples, Bytes expected) {
        cases.push_back({name, std::move(layout), std::move(samples), std::move(expected)});
    };
    // One bit per pixel from the high end: 0xA0 is 1010 0000, so the first row is 1 0 1; 0x60
    // gives 0 1 1. The last five bits of each byte are padding.
    add("Grey1", kGrey1, {0xA0, 0x60}, rgbOfGrey({255, 0, 255, 0, 255, 255}));
    // Same samples and same result as Grey1: samples are listed in plain row order even for an
    // interlaced file.
    add("Grey1Interlaced", {PNG_COLOR_TYPE_GRAY, 1, true, {}, {}, false, 0}, {0xA0, 0x60},
        rgbOfGrey({255, 0, 255, 0, 255, 255}));
    // Two-bit values are multiplied by 85 to fill 0 to 255: 0x18 holds 0 1 2 and 0xE4 holds 3 2 1.
    add("Grey2", {PNG_COLOR_TYPE_GRAY, 2, false, {}, {}, false, 0}, {0x18, 0xE4},
        rgbOfGrey({0, 85, 170, 255, 170, 85}));
    // Four-bit values are multiplied by 17. Three pixels need a byte and a half, so each row takes
    // two bytes: 0x05 0xF0 holds 0, 5, 15 and a padding half.
    add("Grey4", {PNG_COLOR_TYPE_GRAY, 4, false, {}, {}, false, 0}, {0x05, 0xF0, 0xA1, 0x20},
        rgbOfGrey({0, 85, 255, 170, 17, 34}));
    // Grey 7 is the transparent key, so both sevens turn white while the neighbouring 0 stays
    // black.
    add("Grey8ColourKey", {PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, true, 7}, {7, 100, 200, 0, 7, 255},
        rgbOfGrey({255, 100, 200, 0, 255, 255}));
    // 16 bits are scaled with rounding (0xFE00 gives 253, where cutting the low byte would give 254).
    add("Grey16", {PNG_COLOR_TYPE_GRAY, 16, false, {}, {}, false, 0},
        {0x00, 0x00, 0xFE, 0x00, 0xFF, 0xFF, 0x12, 0x34, 0x80, 0x80, 0x00, 0xFF}, rgbOfGrey({0, 253, 255, 18, 128, 1}));
    // Over white a pixel becomes (v × a + 255 × (255 − a)) / 255, rounded: grey 50 at alpha 64 is
    // 51905 / 255 = 203.5, read as 204.
    add("GreyAlpha8", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {}, {}, false, 0},
        {100, 0, 100, 255, 0, 128, 255, 128, 50, 64, 200, 255}, rgbOfGrey({255, 100, 127, 255, 204, 200}));
    // Black at alpha 0x8080 gives 127, the same as 8-bit alpha 128, while opaque 0x8080 gives 128.
    add("GreyAlpha16Interlaced", {PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, {}, {}, false, 0},
        {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80, 0xFF, 0xFF,
         0x00, 0x00, 0x00, 0x00, 0x40, 0x40, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80},
        rgbOfGrey({0, 255, 128, 255, 64, 127}));
    add("Rgb8", {PNG_COLOR_TYPE_RGB, 8, false, {}, {}, false, 0},
        {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 100, 150, 200, 255, 255, 255},
        {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 100, 150, 200, 255, 255, 255});
    // A pixel is transparent only if all three channels equal the key: 7, 7, 7 turns white but 7,
    // 7, 8 is kept.
    add("Rgb8ColourKey", {PNG_COLOR_TYPE_RGB, 8, false, {}, {}, true, 7},
        {7, 7, 7, 7, 7, 8, 0, 0, 255, 1, 2, 3, 7, 7, 7, 9, 9, 9},
        {255, 255, 255, 7, 7, 8, 0, 0, 255, 1, 2, 3, 255, 255, 255, 9, 9, 9});
    add("Rgb16Interlaced", {PNG_COLOR_TYPE_RGB, 16, true, {}, {}, false, 0},
        {0xFF, 0xFF, 0x00, 0x00, 0xFE, 0x00,  0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00,  0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC,
         0x01, 0x01, 0x02, 0x02, 0x03, 0x03,  0x80, 0x80, 0x80, 0x80, 0x80, 0x80,  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {255, 0, 253, 0, 255, 0, 18, 86, 154, 1, 2, 3, 128, 128, 128, 255, 255, 255});
    // The ends of the alpha range: black at alpha 1 must give 254, not 255, and a colour at alpha
    // 0 must leave no trace.
    add("Rgba8", {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}, false, 0},
        {255, 0, 0, 0,  255, 0, 0, 255,  0, 0, 255, 128,  10, 20, 30, 255,  0, 0, 0, 1,  90, 90, 90, 0},
        {255, 255, 255, 255, 0, 0, 127, 127, 255, 10, 20, 30, 254, 254, 254, 255, 255, 255});
    add("Rgba16", {PNG_COLOR_TYPE_RGB_ALPHA, 16, false, {}, {}, false, 0},
        {0xFF, 0xFF, 0, 0, 0, 0, 0, 0,  0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF,  0, 0, 0, 0, 0xFF, 0xFF, 0x80, 0x80,
         0x0A, 0x0A, 0x14, 0x14, 0x1E, 0x1E, 0xFF, 0xFF,  0, 0, 0, 0, 0, 0, 0xFF, 0xFF,  0, 0, 0, 0, 0, 0, 0, 0},
        {255, 255, 255, 255, 0, 0, 127, 127, 255, 10, 20, 30, 0, 0, 0, 255, 255, 255});
    add("Palette1", {PNG_COLOR_TYPE_PALETTE, 1, false, {10, 20, 30, 200, 100, 0}, {}, false, 0}, {0x60, 0x80},
        {10, 20, 30, 200, 100, 0, 200, 100, 0, 200, 100, 0, 10, 20, 30, 10, 20, 30});
    // The alpha list may be shorter than the palette: index 1 is transparent, and index 2, which
    // has no entry, stays opaque.
    add("Palette2Transparent", {PNG_COLOR_TYPE_PALETTE, 2, false, {10, 20, 30, 0, 0, 0, 1, 2, 3}, {255, 0}, false, 0},
        {0x18, 0x24},  // indices 0 1 2 / 0 2 1
        {10, 20, 30, 255, 255, 255, 1, 2, 3, 10, 20, 30, 1, 2, 3, 255, 255, 255});
    add("Palette4", {PNG_COLOR_TYPE_PALETTE, 4, false, {0, 0, 0, 50, 60, 70, 90, 80, 70}, {}, false, 0},
        {0x12, 0x00, 0x21, 0x00},  // indices 1 2 0 / 2 1 0
        {50, 60, 70, 90, 80, 70, 0, 0, 0, 90, 80, 70, 50, 60, 70, 0, 0, 0});
    // Index 1 is blue at alpha 128, so its red and green rise to 127; index 2 has no alpha and
    // stays pure red.
    add("Palette8HalfAlphaInterlaced",
        {PNG_COLOR_TYPE_PALETTE, 8, true, {0, 0, 0, 0, 0, 255, 255, 0, 0}, {255, 128}, false, 0},
        {0, 1, 2, 2, 1, 0}, {0, 0, 0, 127, 127, 255, 255, 0, 0, 255, 0, 0, 127, 127, 255, 0, 0, 0});
    return cases;
}

// GoogleTest finds this by argument type, so it must stay in the namespace of LayoutCase; it makes
// a failure show the case's name.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class PngLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PngLayouts, ReadAsRgbOverWhite) {
    const auto& c = GetParam();
    const ScratchDir dir;
    const fs::path file = dir.path() / "in.png";
    writeRawPng(file, 3, 2, c.layout, c.samples);
    const auto image = picture::readPicture(file);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->pixels, c.expected);
}

// The case name becomes part of the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllKinds, PngLayouts, ::testing::ValuesIn(layoutCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Neither 123 nor 77 is a multiple of 8, so the 8 × 8 interlacing pattern is cut off at the right
// and bottom edges.
TEST(PngRead, LargeInterlacedSixteenBitPictureReadsLikeItsPlainTwin) {
    const ScratchDir dir;
    auto colour = [](int x, int y) {
        // Packed as RGBA with red in the top byte and alpha always 255: at x = 1, y = 2 this is
        // 0x070A03FF.
        return static_cast<std::uint32_t>(((x * 7) % 256) << 24 | ((y * 5) % 256) << 16 | ((x ^ y) % 256) << 8 | 255);
    };
    writeColourPng(dir.path() / "plain.png", 123, 77, colour, false, 8, false);
    writeColourPng(dir.path() / "fancy.png", 123, 77, colour, true, 16, true);
    const auto plain = picture::readPicture(dir.path() / "plain.png");
    const auto fancy = picture::readPicture(dir.path() / "fancy.png");
    ASSERT_TRUE(plain) << plain.error();
    ASSERT_TRUE(fancy) << fancy.error();
    EXPECT_EQ(plain->pixels, fancy->pixels);
}

TEST(PngRead, RefusesAPictureWithTooManyPixelsBeforeReadingIt) {
    const ScratchDir dir;
    const int width = 16000, height = 12501;  // just over 200 million pixels, a few tens of kilobytes on disk
    // At one bit per pixel a row is 2000 bytes. The width is a multiple of 8, so the division
    // drops nothing.
    writeRawPng(dir.path() / "huge.png", width, height, kGrey1, Bytes(static_cast<std::size_t>(width / 8) * height, 0));
    // About 25 million zero bytes must compress to a small file, so that the pixel count and not
    // the file size is what gets tested.
    ASSERT_LT(fs::file_size(dir.path() / "huge.png"), 100'000u);
    const auto image = picture::readPicture(dir.path() / "huge.png");
    EXPECT_FALSE(image);
    // The whole message is pinned, both dimensions included; 20000万 is 200 million, and this
    // picture has 200,016,000 pixels.
    EXPECT_EQ(image.error(), "图片太大（16000×12501）：最多支持20000万像素，请先缩小图片");
}

TEST(PngRead, BrokenCrcIsReported) {
    const ScratchDir dir;
    writeFixture(dir.path() / "a.png", Fixture::Busy, 32);
    std::fstream f(dir.path() / "a.png", std::ios::in | std::ios::out | std::ios::binary);
    // Eight bytes of signature and eight of chunk length and type come first, so offset 19 is the
    // lowest byte of the width. The stored checksum is left alone and no longer matches.
    f.seekp(8 + 8 + 3);  // inside the header chunk's data
    f.put('\x7f');
    // Closing flushes the changed byte to disk before the picture is read.
    f.close();
    const auto image = picture::readPicture(dir.path() / "a.png");
    EXPECT_FALSE(image);
    EXPECT_NE(image.error().find("PNG图片已损坏"), std::string::npos) << image.error();
}

TEST(PngWrite, MakesTheFolderAndReadsBackExactly) {
    const ScratchDir dir;
    picture::RgbImage image(17, 9);
    // The product wraps at 256 (i = 9 gives 279, stored as 23), so neighbouring bytes differ and a
    // shifted or swapped channel would show.
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 31);
    // Neither "a" nor "a/b" exists yet, so two levels have to be made.
    const fs::path target = dir.path() / "a" / "b" / "out.png";
    const auto written = picture::writePng(target, image, picture::MissingFolder::Make);
    ASSERT_TRUE(written) << written.error();
    const auto back = picture::readPicture(target);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->width, 17);
    EXPECT_EQ(back->pixels, image.pixels);
    // Nothing but the image is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
}

TEST(PngWrite, FailureLeavesTheTargetAsItWas) {
    const ScratchDir dir;
    const fs::path target = dir.path() / "out.png";
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before any write is tried.
    std::ofstream(target) << "old";
    // A folder in the way of the rename: the new image cannot replace it.
    const fs::path blocked = dir.path() / "blocked.png";
    // The inner folder serves as a marker: if the blocking folder were removed or replaced, the
    // check for it below would fail.
    fs::create_directories(blocked / "inside");
    const auto written = picture::writePng(blocked, picture::RgbImage(4, 4));
    EXPECT_FALSE(written);
    EXPECT_NE(written.error().find("输出文件是一个文件夹"), std::string::npos) << written.error();
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    // The two entries are out.png and blocked.png.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);  // no temporary left

    // The parent of this path is a regular file, so the write has to fail, and must do so without
    // harming that file.
    const fs::path underFile = target / "x.png";
    EXPECT_FALSE(picture::writePng(underFile, picture::RgbImage(4, 4)));
    std::ifstream in(target);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "old");
}

TEST(PngWrite, AnOutputThatCannotBeWrittenIsFoundBeforehandAndNothingIsLeft) {
    const ScratchDir dir;
    std::ofstream(dir.path() / "file") << "x";
    fs::create_directories(dir.path() / "folder.png");
    struct Case {
        const char* output;
        const char* reason;  // empty: writable
    };
    // The cases cover a writable name, a missing folder, a folder in the output's place, and a
    // regular file standing where a folder is needed, one and two levels up.
    for (const Case& c : {Case{"new.png", ""}, Case{"a/b/new.png", "输出文件夹不存在"}, Case{"folder.png", "是一个文件夹"},
                          Case{"file/x.png", "输出文件夹不存在"}, Case{"file/deeper/x.png", "输出文件夹不存在"}}) {
        SCOPED_TRACE(c.output);
        const auto checked = picture::checkOutput(dir.path() / c.output);
        EXPECT_EQ(checked.ok(), std::string(c.reason).empty());
        if (!checked) {
            // Only reached on refusal. If the writable case were refused, its empty reason would
            // match any message, so the check of ok() above is the one that catches it.
            EXPECT_NE(checked.error().find(c.reason), std::string::npos) << checked.error();
        }
    }
    // Nothing made by looking: no probe file, no folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace tarvo::testing
