// Generated images read back: the capture battery run again on the file as written, and zbar
// called directly as a second opinion.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "digest.h"
#include "qr_decoders.h"
#include "qr_fixtures.h"
#include "qrcode/verify/decoders.h"
#include "picture/picture_io.h"
#include "picture/png_write.h"
#include "qrcode/verify/qr_check.h"
#include "qrcode/qr_grid.h"
#include "qrcode/qr_make.h"

namespace tarvo::testing {
namespace {

namespace fs = std::filesystem;

struct Text {
    const char* name;
    std::string bytes;
};

std::string thousandBytes() {
    std::string s;
    const std::string pieces[] = {"Lorem ipsum ", "数据 ", "0123456789 ", "QR/码? "};
    for (std::size_t i = 0; s.size() < 1000; ++i) s += pieces[i % 4];
    while (s.size() > 1000) s.pop_back();  // may cut a character in half: the bytes must still come back
    return s;
}

const std::vector<Text>& texts() {
    static const std::vector<Text> all{
        {"Ascii", "Hello, tarvo! 123 abc XYZ"},
        {"LongUrl",
         "https://www.example.com/search/results/page?query=colour%20qr%20code&lang=zh-CN&page=3&sort=desc"
         "&filter=images#top"},
        {"Chinese", "你好，世界！二维码里的中文：提示、文字和网页。"},
        {"ThousandBytes", thousandBytes()},
        {"Empty", ""},
    };
    return all;
}

}  // namespace

void PrintTo(Fixture f, std::ostream* os) { *os << fixtureName(f); }

namespace {

class RoundTrip : public ::testing::TestWithParam<Fixture> {
protected:
    ScratchDir dir;
};

TEST_P(RoundTrip, EveryTextComesBackExactly) {
    const fs::path picture = dir.path() / (fixtureName(GetParam()) + ".png");
    writeFixture(picture, GetParam());
    ASSERT_EQ(thousandBytes().size(), 1000u);
    for (const auto& text : texts()) {
        SCOPED_TRACE(text.name);
        qrcode::QrSettings settings;
        settings.words = text.bytes;
        settings.picture = picture.string();
        settings.saveName = (dir.path() / "out" / "myqr.png").string();
        settings.makeFolder = true;
        const auto result = qrcode::makeColourQr(settings);
        ASSERT_TRUE(result) << result.error();
        const qrcode::MadeQr& made = *result;

        const auto read = picture::readPicture(settings.saveName);
        ASSERT_TRUE(read) << read.error();
        const picture::RgbImage& written = *read;
        const auto readers = qrcode::verify::qrReaders();
        ASSERT_TRUE(readers) << readers.error();
        EXPECT_EQ(written.pixels, made.image.pixels);
        EXPECT_TRUE(qrcode::verify::decodesTo(*readers, written, text.bytes));
        EXPECT_GE(made.modulePixels, 4);
        EXPECT_GE(written.width, 500);
        EXPECT_EQ(written.width, (made.version * 4 + 17 + 8) * made.modulePixels);
        // The picture shows: most pixels of the data modules are neither pure black nor pure
        // white (the see-through picture is mostly white, as it should be).
        // Every capture of the battery reads it, by both decoders.
        const int across = written.width / made.modulePixels;
        // The last resort, the plain code, is only proved at full size.
        if (!made.plain) {
            EXPECT_TRUE(
                qrcode::verify::runBattery(*readers, qrcode::verify::toGrey(written), across, text.bytes, &made.excused)
                    .passed);
        }
        // Only the largest code may be too fine for a reader in some capture, plain or not.
        if (text.bytes.size() < 1000) {
            EXPECT_FALSE(made.plain);
            for (std::size_t pair = 0; pair < made.excused.size(); ++pair)
                EXPECT_FALSE(made.excused[pair]) << qrcode::verify::captures()[pair / readers->size()].name << " / "
                                                 << pair % readers->size();
        }
        // The empty text makes the smallest symbol, whose far, turned capture may keep failing on a
        // busy picture until the code is nearly solid: the picture need not show there.
        if (!made.plain && GetParam() != Fixture::Transparent && !text.bytes.empty()) {
            const auto grid = qrcode::encodeBytes(text.bytes, 1, qrcode::EcLevel::H);
            const int m = made.modulePixels;
            std::size_t dataPixels = 0, picturePixels = 0;
            for (int y = 0; y < grid->size() * m; ++y)
                for (int x = 0; x < grid->size() * m; ++x) {
                    if (grid->function(x / m, y / m)) continue;
                    const auto* p = written.at(x + 4 * m, y + 4 * m);
                    const bool ink = (p[0] == 0 && p[1] == 0 && p[2] == 0) || (p[0] == 255 && p[1] == 255 && p[2] == 255);
                    ++dataPixels;
                    picturePixels += !ink;
                }
            // Modules are pushed from the centre out, the centre often to full black or white. The
            // 1,000-byte code takes the most rounds of the battery, and each makes it firmer.
            EXPECT_GT(picturePixels * (text.bytes.size() < 1000 ? 3 : 4), dataPixels);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, RoundTrip,
                         ::testing::Values(Fixture::Dark, Fixture::Light, Fixture::Busy, Fixture::Transparent,
                                           Fixture::Palette, Fixture::SixteenBit),
                         [](const auto& info) { return fixtureName(info.param); });

TEST(RoundTripZbar, SecondDecoderAgrees) {
    const ScratchDir dir;
    struct Case {
        Fixture picture;
        std::size_t text;
    };
    for (const Case c : {Case{Fixture::Busy, 0}, Case{Fixture::Dark, 1}, Case{Fixture::Transparent, 2},
                         Case{Fixture::SixteenBit, 3}, Case{Fixture::Light, 1}}) {
        const auto& text = texts()[c.text];
        SCOPED_TRACE(fixtureName(c.picture) + " " + text.name);
        const fs::path picture = dir.path() / "in.png";
        writeFixture(picture, c.picture);
        qrcode::QrSettings settings;
        settings.words = text.bytes;
        settings.picture = picture.string();
        const auto made = qrcode::renderColourQr(settings);
        ASSERT_TRUE(made) << made.error();
        EXPECT_EQ(zbarDecode(made->image), text.bytes);
    }
}

TEST(RoundTripStrength, APictureThatIsAnotherCodeIsOverruled) {
    // The picture is the bare module pattern of a different text at the same version: drawn
    // gently, a small capture would show the wrong code.
    const ScratchDir dir;
    const fs::path picture = dir.path() / "other.png";
    const int otherVersion = writeOtherCodePicture(picture, "WRONG TEXT");
    qrcode::QrSettings settings;
    settings.words = "RIGHT TEXT";
    settings.picture = picture.string();
    const auto result = qrcode::renderColourQr(settings);
    ASSERT_TRUE(result) << result.error();
    const qrcode::MadeQr& made = *result;
    ASSERT_EQ(made.version, otherVersion);
    EXPECT_TRUE(qrcode::verify::runBattery(*qrcode::verify::qrReaders(), qrcode::verify::toGrey(made.image),
                                           made.image.width / made.modulePixels, "RIGHT TEXT")
                    .passed);
    EXPECT_EQ(zbarDecode(made.image), "RIGHT TEXT");
}

TEST(RoundTripStrength, TheSameInputGivesTheSameFileByteForByte) {
    const ScratchDir dir;
    const fs::path picture = dir.path() / "busy.png";
    writeFixture(picture, Fixture::Busy);
    std::string files[2];
    for (int i = 0; i < 2; ++i) {
        qrcode::QrSettings settings;
        settings.words = texts()[2].bytes;
        settings.picture = picture.string();
        settings.saveName = (dir.path() / ("out" + std::to_string(i) + ".png")).string();
        const auto made = qrcode::makeColourQr(settings);
        ASSERT_TRUE(made) << made.error();
        std::ifstream in(settings.saveName, std::ios::binary);
        files[i].assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(files[0].size(), 1000u);
    EXPECT_TRUE(files[0] == files[1]);
}

// Nothing is saved that no reader was seen to read: with readers that read nothing, neither the
// blend nor the plain code, the last resort, is proven, and the output is never made.
TEST(RoundTripStrength, ACodeNoReaderReadsIsNeverSaved) {
    static const qrcode::verify::Reader blind[] = {
        {"blind", [](const unsigned char*, int, int, unsigned char*, long) -> long { return -1; }}};
    const qrcode::verify::ReaderSource none = [] {
        return Result<std::span<const qrcode::verify::Reader>>(std::span(blind));
    };
    const ScratchDir dir;
    const fs::path picture = dir.path() / "busy.png";
    writeFixture(picture, Fixture::Busy);
    qrcode::QrSettings settings;
    settings.words = "https://example.com/未证";
    settings.picture = picture.string();
    for (const char* output : {"out.png", "out.gif"}) {
        SCOPED_TRACE(output);
        settings.saveName = (dir.path() / output).string();
        const std::string error = qrcode::wantsGif(output) ? qrcode::makeAnimatedQr(settings, none).error()
                                                          : qrcode::makeColourQr(settings, none).error();
        EXPECT_EQ(error, "生成的二维码无法被识别，已放弃保存");
        EXPECT_FALSE(fs::exists(settings.saveName));
    }
}

// A poster is the code made and proven at the usual scale, drawn larger: every module of it is a
// whole number of pixels drawn from that module's own pixels alone, so a module of one colour stays
// that colour to its edge and every module keeps its lightness; and it still reads.
TEST(RoundTripStrength, APosterIsTheUsualCodeDrawnLarger) {
    const ScratchDir dir;
    const fs::path picture = dir.path() / "busy.png";
    writeFixture(picture, Fixture::Busy);
    qrcode::QrSettings settings;
    settings.words = texts()[1].bytes;
    settings.picture = picture.string();
    const auto usual = qrcode::renderColourQr(settings);
    ASSERT_TRUE(usual) << usual.error();
    const int across = usual->image.width / usual->modulePixels;
    const int m = usual->modulePixels;
    // The sum of each channel over a square of the image, and whether it is all one colour.
    const auto square = [](const picture::RgbImage& image, int x0, int y0, int n) {
        std::array<long, 3> sum{};
        bool one = true;
        const auto* first = image.at(x0, y0);
        for (int y = y0; y < y0 + n; ++y)
            for (int x = x0; x < x0 + n; ++x)
                for (int c = 0; c < 3; ++c) {
                    sum[static_cast<std::size_t>(c)] += image.at(x, y)[c];
                    one = one && image.at(x, y)[c] == first[c];
                }
        return std::pair{sum, one};
    };
    for (const int side : {usual->image.width + 1, 2 * usual->image.width + 3, 2500}) {
        SCOPED_TRACE(side);
        settings.side = side;
        const auto poster = qrcode::renderColourQr(settings);
        ASSERT_TRUE(poster) << poster.error();
        const int big = side / across;
        EXPECT_EQ(poster->image.width, side);
        EXPECT_EQ(poster->modulePixels, big);
        EXPECT_EQ(poster->provenPixels, m);
        EXPECT_EQ(poster->version, usual->version);
        const int at = (side - across * big) / 2;
        for (int my = 0; my < across; ++my)
            for (int mx = 0; mx < across; ++mx) {
                const auto [was, wasOne] = square(usual->image, mx * m, my * m, m);
                const auto [now, nowOne] = square(poster->image, at + mx * big, at + my * big, big);
                if (wasOne) {
                    const auto* corner = poster->image.at(at + mx * big, at + my * big);
                    ASSERT_TRUE(nowOne && std::equal(corner, corner + 3, usual->image.at(mx * m, my * m))) << mx << "," << my;
                }
                for (std::size_t c = 0; c < 3; ++c)
                    ASSERT_NEAR(static_cast<double>(now[c]) / (big * big), static_cast<double>(was[c]) / (m * m), 6.0)
                        << mx << "," << my;
            }
        EXPECT_EQ(zbarDecode(poster->image), settings.words);
    }
}

// The Linux and Windows programs make the same decision on the same input: the same pixels on
// both, from the same readers. A change to the generator changes the expected digests on both
// platforms alike; the failure message gives the new value.
TEST(RoundTripStrength, LinuxAndWindowsMakeTheSamePixels) {
    struct Case {
        Fixture picture;
        std::size_t text;
        std::uint64_t digest;  // FNV-1a over width, height and the RGB pixels
    };
    const auto readers = qrcode::verify::qrReaders();
    ASSERT_TRUE(readers) << readers.error();
    const ScratchDir dir;
    // The Chinese text is marked as UTF-8; the long URL, ASCII, is not.
    for (const Case& c : {Case{Fixture::Busy, 2, 0x0649f74fd5421b7b}, Case{Fixture::Dark, 1, 0x80a22476243f2135}}) {
        SCOPED_TRACE(fixtureName(c.picture) + " / " + texts()[c.text].name);
        const fs::path picture = dir.path() / (fixtureName(c.picture) + ".png");
        writeFixture(picture, c.picture);
        qrcode::QrSettings settings;
        settings.words = texts()[c.text].bytes;
        settings.picture = picture.string();
        settings.saveName = (dir.path() / "out.png").string();
        const auto written = qrcode::makeColourQr(settings);
        ASSERT_TRUE(written) << written.error();
        const auto read = picture::readPicture(settings.saveName);
        ASSERT_TRUE(read) << read.error();
        const picture::RgbImage& made = *read;
        std::array<std::uint8_t, 8> size{};  // width, then height, least significant byte first
        for (std::size_t i = 0; i < 4; ++i) {
            size[i] = static_cast<std::uint8_t>(made.width >> (8 * i));
            size[4 + i] = static_cast<std::uint8_t>(made.height >> (8 * i));
        }
        const std::uint64_t digest = fnv1a(made.pixels, fnv1a(size));
        EXPECT_EQ(digest, c.digest) << "0x" << std::hex << digest;
    }
}

}  // namespace
}  // namespace tarvo::testing
