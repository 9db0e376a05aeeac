// Every picture format read upright and over white, scaled only as far as allowed; damaged,
// unsupported and oversized files refused in Chinese, with nothing from the libraries on the console.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "picture_fixtures.h"
#include "qr_decoders.h"
#include "qr_fixtures.h"
#include "picture/exif_orientation.h"
#include "picture/picture_io.h"
#include "picture/png_write.h"
#include "qrcode/qr_make.h"

namespace tarvo::testing {
namespace {

namespace fs = std::filesystem;
using Colour = std::array<int, 3>;
using Corners = std::array<Colour, 4>;  // top left, top right, bottom left, bottom right

// Every channel is 0 or 255, so even one bit or five bits per channel can hold these colours
// without rounding. That is what lets many cases below ask for a tolerance of 0.
constexpr Colour kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0};
constexpr Corners kUpright{kRed, kGreen, kBlue, kWhite};

// The halves split at width / 2 and height / 2, so with an odd size the middle column goes right
// and the middle row goes down.
picture::RgbImage cornerPicture(int width, int height, const Corners& c) {
    picture::RgbImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The lower half adds 2 and the right half adds 1. In a 48 × 32 picture the pixel (30,
            // 5) gives 0 + 1, the top right colour.
            const Colour& k = c[static_cast<std::size_t>((y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0))];
            for (int i = 0; i < 3; ++i) image.at(x, y)[i] = static_cast<std::uint8_t>(k[static_cast<std::size_t>(i)]);
        }
    return image;
}

// The colour at the middle of each quadrant is within tolerance of what is expected.
void expectCorners(const picture::RgbImage& image, const Corners& expected, int tolerance) {
    // Samples sit at one and three quarters of each side, x 12 and 36 and y 8 and 24 for 48 × 32.
    // They stay clear of the seams, where lossy formats smear one colour into the next.
    const int xs[] = {image.width / 4, image.width * 3 / 4};
    const int ys[] = {image.height / 4, image.height * 3 / 4};
    for (int q = 0; q < 4; ++q) {
        // q runs in the order of Corners: q % 2 picks the column and q / 2 the row.
        const std::uint8_t* p = image.at(xs[q % 2], ys[q / 2]);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p[i], expected[static_cast<std::size_t>(q)][static_cast<std::size_t>(i)], tolerance)
                << "quadrant " << q << " channel " << i;
    }
}

/// The one file the bytes are read from, as the program reads a picture: by content, from a file.
/// Messages name it as typed.
const std::string& pictureFile() {
    // Both are static, so the folder object lives as long as the path built from it, and each call
    // gives the same name. Expected messages can therefore be built from pictureFile() before or
    // after the read. dir must come first because path is made from it.
    static const ScratchDir dir;
    static const std::string path = (dir.path() / "picture").string();
    return path;
}

// Writes the bytes over the shared file, then reads it back by path. The inner block closes the
// stream before the read, otherwise the tail of the picture could still sit in the stream's
// buffer. Empty bytes leave an empty file, which one of the refusal cases relies on.
Result<void> readAsFile(const Bytes& bytes, picture::RowSink& sink, int wantedSide) {
    {
        // One path serves all these reads, so the old content must go: the end of a longer earlier
        // picture would otherwise trail a shorter one.
        std::ofstream out(pictureFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return picture::readPictureRows(pictureFile(), sink, wantedSide);
}

// Collects the rows in a WholeImage and moves the result out. error is set on each call, but image
// is written only on success, so after a failure it keeps what the caller had. The default
// wantedSide of 0 is used where the picture must come back at full size.
bool readBytes(const Bytes& bytes, picture::RgbImage* image, std::string* error, int wantedSide = 0) {
    picture::WholeImage whole;
    const auto read = readAsFile(bytes, whole, wantedSide);
    *error = read.error();
    if (!read) return false;
    *image = std::move(whole.image);
    return true;
}

// --- BMP, written by hand ---

struct BmpOptions {
    // The cases below fill this struct by position, as in {32, 124, false, 3, {...}}, so the order
    // of the fields matters.
    int bits = 24;
    // 12 selects the short OS/2 header, with 16-bit sizes and three-byte palette entries. 40 is
    // the usual header, and from 52 upwards the masks are part of the header itself.
    int headerSize = 40;
    bool topDown = false;
    // 0 is plain pixels and 3 is bit fields. With 3 and a 40-byte header, the masks are written
    // straight after the header.
    std::uint32_t compression = 0;
    // These also steer how 16-bit and 32-bit pixels are packed when compression is 0 and no mask
    // reaches the file. They must then match the layout a reader assumes by default.
    std::array<std::uint32_t, 4> masks{};  // R, G, B, A for bit fields
};

// Appends the low n bytes of v, lowest first: le(out, 40, 4) adds 40, 0, 0, 0. n must not exceed
// 4, since a shift by 32 bits is undefined.
void le(Bytes& out, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Palette pictures index the four corner colours (1-bit: black and white, by diagonal).
Bytes encodeBmp(const picture::RgbImage& image, const BmpOptions& o, const Bytes& alpha = {}) {
    const int w = image.width, h = image.height;
    // BMP rows are padded to a multiple of four bytes, so the bits are rounded up to whole 32-bit
    // words. 48 pixels take 144 bytes at 24 bits, and at 1 bit (48 + 31) / 32 * 4 = 8 bytes.
    const std::size_t stride = (static_cast<std::size_t>(w) * static_cast<std::size_t>(o.bits) + 31) / 32 * 4;
    const std::vector<Colour> palette = o.bits == 1 ? std::vector<Colour>{kBlack, kWhite}
                                                    : std::vector<Colour>{kRed, kGreen, kBlue, kWhite};
    const bool core = o.headerSize == 12;
    // OS/2 palette entries are three bytes and the later ones four. Above 8 bits no palette is
    // written, so it must not count towards the pixel offset either.
    const std::size_t paletteBytes = o.bits <= 8 ? palette.size() * (core ? 3 : 4) : 0;
    const std::size_t maskBytes = o.compression == 3 && o.headerSize == 40 ? 12 : 0;
    // Where the pixels start: 14 bytes of file header plus all that stands before them. A plain
    // 24-bit file gives 54, 565 bit fields 14 + 40 + 12 = 66, and the 8-bit palette file 14 + 40 +
    // 16 = 70. The writes below must add up to exactly this.
    const std::uint32_t offset = static_cast<std::uint32_t>(14 + o.headerSize + maskBytes + paletteBytes);
    Bytes out{'B', 'M'};
    le(out, offset + static_cast<std::uint32_t>(stride * static_cast<std::size_t>(h)), 4);
    le(out, 0, 4);
    le(out, offset, 4);
    le(out, static_cast<std::uint32_t>(o.headerSize), 4);
    if (core) {
        le(out, static_cast<std::uint32_t>(w), 2);
        le(out, static_cast<std::uint32_t>(h), 2);
        le(out, 1, 2);
        le(out, static_cast<std::uint32_t>(o.bits), 2);
    } else {
        le(out, static_cast<std::uint32_t>(w), 4);
        // A negative height is how BMP marks rows stored from the top down. The row loop at the
        // end follows the same flag, so the two must change together.
        le(out, static_cast<std::uint32_t>(o.topDown ? -h : h), 4);
        le(out, 1, 2);
        le(out, static_cast<std::uint32_t>(o.bits), 2);
        le(out, o.compression, 4);
        le(out, static_cast<std::uint32_t>(stride * static_cast<std::size_t>(h)), 4);
        le(out, 2835, 4);
        le(out, 2835, 4);
        // The count has to be given because the palette is shorter than the depth allows: 0 in an
        // 8-bit file would mean 256 entries, and the reader would take pixel bytes for colours.
        le(out, o.bits <= 8 ? static_cast<std::uint32_t>(palette.size()) : 0, 4);
        le(out, 0, 4);
        // Headers of 56 bytes or more have room for four masks, those of 52 for three without
        // alpha, and the 40-byte one for none.
        for (int i = 0; i < (o.headerSize >= 56 ? 4 : o.headerSize >= 52 ? 3 : 0); ++i)
            le(out, o.masks[static_cast<std::size_t>(i)], 4);
        // Nothing changes for a 40-byte header, whose fields already end at byte 54. A 124-byte
        // one is filled with zeros up to byte 138, where the pixels then begin.
        out.resize(14 + static_cast<std::size_t>(o.headerSize), 0);  // the rest of a V4/V5 header
    }
    if (maskBytes)
        for (int i = 0; i < 3; ++i) le(out, o.masks[static_cast<std::size_t>(i)], 4);
    // Palette entries are stored blue, green, red, with a zero fourth byte except in the OS/2
    // form.
    for (const Colour& c : palette) {
        if (o.bits > 8) break;
        out.push_back(static_cast<std::uint8_t>(c[2]));
        out.push_back(static_cast<std::uint8_t>(c[1]));
        out.push_back(static_cast<std::uint8_t>(c[0]));
        if (!core) out.push_back(0);
    }
    // Scales an 8-bit value to the width of the mask, rounding to nearest, and moves it into
    // place. Under 0xF800 the shift is 11 and the maximum 31, so 255 becomes 31 << 11 = 0xF800 and
    // 128 becomes 16 << 11.
    auto pack = [](std::uint32_t v, std::uint32_t mask) -> std::uint32_t {
        // An absent channel adds no bits. The test must come first, since counting the trailing
        // zeros of 0 is undefined.
        if (!mask) return 0;
        const int shift = __builtin_ctz(mask);
        const std::uint32_t max = mask >> shift;
        return ((v * max + 127) / 255) << shift;
    };
    for (int row = 0; row < h; ++row) {
        // row counts in file order and y in picture order. Bottom-up files begin with the last
        // picture row, so row 0 of a 32-row picture takes y = 31.
        const int y = o.topDown ? row : h - 1 - row;
        // Starting from zeros gives clean padding and lets the palette branch build its bytes with
        // |=.
        Bytes line(stride, 0);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = image.at(x, y);
            const auto ux = static_cast<std::size_t>(x);
            if (o.bits <= 8) {
                // A colour that is not in the palette stays at index 0, so 1-bit pictures must be
                // made of pure black and white to come out as drawn.
                unsigned index = 0;
                for (std::size_t i = 0; i < palette.size(); ++i)
                    if (palette[i] == Colour{p[0], p[1], p[2]}) index = static_cast<unsigned>(i);
                // The leftmost pixel goes in the highest bits of a byte. At 4 bits, pixel 1 starts
                // at bit 4 and is shifted by 8 - 4 - 4 = 0, the low half. At 1 bit, pixel 10 lands
                // in byte 1, shifted by 5.
                const std::size_t bit = ux * static_cast<std::size_t>(o.bits);
                line[bit / 8] |= static_cast<std::uint8_t>(index << (8 - o.bits - bit % 8));
            } else if (o.bits == 24) {
                line[ux * 3] = p[2];
                line[ux * 3 + 1] = p[1];
                line[ux * 3 + 2] = p[0];
            } else {
                // alpha is indexed by y, not by row, so it is given in picture order whichever way
                // the rows are stored. Without an alpha mask pack drops the value.
                const std::uint32_t a = alpha.empty() ? 255 : alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + ux];
                const auto& m = o.masks;
                const std::uint32_t v = pack(p[0], m[0]) | pack(p[1], m[1]) | pack(p[2], m[2]) | pack(a, m[3]);
                for (int i = 0; i < o.bits / 8; ++i) line[ux * static_cast<std::size_t>(o.bits / 8) + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

// --- what each format reads as ---

struct FormatCase {
    // Becomes the last part of the test's name, so each must be unique and made of letters, digits
    // or underscores, as GoogleTest demands.
    const char* name;
    // A function rather than bytes, so a picture is encoded when its own test runs and not while
    // the list of cases is being built.
    std::function<Bytes()> make;
    Corners expected;
    // The largest difference allowed per channel: 0 for the lossless formats, more for the lossy
    // ones.
    int tolerance;
};

// Made once and shared by the cases. The sides differ so that a reader which swaps width and
// height is noticed.
const picture::RgbImage& picture() {
    static const picture::RgbImage image = cornerPicture(48, 32, kUpright);
    return image;
}

// Index per pixel into {red, green, blue, white}, as the corners lie.
Bytes cornerIndices(const picture::RgbImage& image) {
    Bytes out;
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) {
        const auto* p = &image.pixels[i];
        // White is tested first because it also has red and green set. Blue is what is left over,
        // so only the four corner colours map properly.
        out.push_back(p[0] && p[1] ? 3 : p[0] ? 0 : p[1] ? 1 : 2);
    }
    return out;
}

// The bottom right corner fully transparent (and black underneath), the rest opaque.
Bytes clearCornerAlpha(const picture::RgbImage& image) {
    // One value per pixel, row by row, the order in which encodeBmp and the WebP case look it up.
    Bytes a;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) a.push_back(x >= image.width / 2 && y >= image.height / 2 ? 0 : 255);
    return a;
}

// Takes its picture by value, so the shared one from picture() is left as it was. Black under the
// clear corner makes the check count: a reader that ignored alpha would show black where white is
// expected.
picture::RgbImage blackCorner(picture::RgbImage image) {
    for (int y = image.height / 2; y < image.height; ++y)
        for (int x = image.width / 2; x < image.width; ++x) std::memset(image.at(x, y), 0, 3);
    return image;
}

// The writer only knows paths, so the bytes make a trip through a scratch file. A failed write
// throws, which ends the calling test with the writer's own message.
Bytes pngBytes(const picture::RgbImage& image) {
    const ScratchDir dir;
    if (const auto written = picture::writePng(dir.path() / "p.png", image); !written)
        throw std::runtime_error(written.error());
    std::ifstream in(dir.path() / "p.png", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<FormatCase> formatCases() {
    const Bytes rgbw{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    // Red and white have 255 in the red channel, green and blue have 0. The 1-bit BMP case uses
    // the same diagonal pattern.
    const Corners grey{kWhite, kBlack, kBlack, kWhite};  // the red channel
    return {
        {"Png", [] { return pngBytes(picture()); }, kUpright, 0},
        {"JpegBaseline", [] { return encodeJpeg(picture()); }, kUpright, 12},
        {"JpegProgressive", [] { return encodeJpeg(picture(), JpegKind::Progressive); }, kUpright, 12},
        {"JpegGrey", [] { return encodeJpeg(picture(), JpegKind::Grey); }, grey, 12},
        {"JpegCmykAdobe", [] { return encodeJpeg(picture(), JpegKind::Cmyk); }, kUpright, 12},
        {"JpegYcckAdobe", [] { return encodeJpeg(picture(), JpegKind::Ycck); }, kUpright, 12},
        {"Gif", [=] { return encodeGif(48, 32, cornerIndices(picture()), rgbw); }, kUpright, 0},
        {"Gif87a",
         [=] {
             // Byte 4 is the 9 of GIF89a.
             Bytes bytes = encodeGif(48, 32, cornerIndices(picture()), rgbw);
             bytes[4] = '7';  // the older signature; the blocks are read the same
             return bytes;
         },
         kUpright, 0},
        {"GifInterlacedFirstFrameOnly", [=] { return encodeGif(48, 32, cornerIndices(picture()), rgbw, -1, true, 2); },
         kUpright, 0},
        {"GifTransparentOverWhite",
         [] { return encodeGif(48, 32, cornerIndices(picture()), {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}, 3); },
         kUpright, 0},
        {"Bmp24BottomUp", [] { return encodeBmp(picture(), {}); }, kUpright, 0},
        {"Bmp24TopDown", [] { return encodeBmp(picture(), {24, 40, true}); }, kUpright, 0},
        {"Bmp24Os2", [] { return encodeBmp(picture(), {24, 12}); }, kUpright, 0},
        {"Bmp8", [] { return encodeBmp(picture(), {8}); }, kUpright, 0},
        {"Bmp4", [] { return encodeBmp(picture(), {4}); }, kUpright, 0},
        {"Bmp1", [] { return encodeBmp(cornerPicture(48, 32, {kWhite, kBlack, kBlack, kWhite}), {1}); }, grey, 0},
        {"Bmp16Default555", [] { return encodeBmp(picture(), {16, 40, false, 0, {0x7C00, 0x03E0, 0x001F, 0}}); },
         kUpright, 0},
        {"Bmp16BitFields565", [] { return encodeBmp(picture(), {16, 40, false, 3, {0xF800, 0x07E0, 0x001F, 0}}); },
         kUpright, 0},
        {"Bmp32Plain", [] { return encodeBmp(picture(), {32, 40, false, 0, {0xFF0000, 0xFF00, 0xFF, 0}}); }, kUpright, 0},
        {"Bmp32V5AlphaOverWhite",
         [] {
             return encodeBmp(blackCorner(picture()), {32, 124, false, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
                              clearCornerAlpha(picture()));
         },
         kUpright, 0},
        {"WebpLossy", [] { return encodeWebp(48, 32, opaque(picture()), false); }, kUpright, 16},
        {"WebpLossless", [] { return encodeWebp(48, 32, opaque(picture()), true); }, kUpright, 0},
        {"WebpAlphaOverWhite",
         [] {
             Bytes rgba = opaque(blackCorner(picture()));
             const Bytes a = clearCornerAlpha(picture());
             // The fourth byte of each pixel is its alpha, and opaque() has filled in full cover
             // that is replaced here.
             for (std::size_t i = 0; i < a.size(); ++i) rgba[i * 4 + 3] = a[i];
             return encodeWebp(48, 32, rgba, true);
         },
         kUpright, 0},
    };
}

// GoogleTest finds this by the type's namespace and prints the name for a failing case, where it
// would otherwise dump the raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class Formats : public ::testing::TestWithParam<FormatCase> {};

// Checks each format twice: first the pixels as read, then the whole way through renderColourQr,
// whose result must still scan. The second half also takes the picture by a path with Chinese
// characters in it.
TEST_P(Formats, ReadAsMadeAndWorkedIntoACodeThatReads) {
    const FormatCase& c = GetParam();
    const Bytes bytes = c.make();
    picture::RgbImage image;
    std::string error;
    ASSERT_TRUE(readBytes(bytes, &image, &error)) << error;
    EXPECT_EQ(image.width, 48);
    EXPECT_EQ(image.height, 32);
    expectCorners(image, c.expected, c.tolerance);

    // The file's name says nothing: content decides.
    const ScratchDir dir;
    const fs::path file = dir.path() / "照片.dat";
    writeBytes(file, bytes);
    qrcode::QrSettings settings;
    settings.words = "https://www.example.com/图片";
    // u8string() yields UTF-8 as char8_t, which does not convert to a plain string. The cast hands
    // over the same bytes unchanged.
    settings.picture = reinterpret_cast<const char*>(file.u8string().c_str());
    const auto rendered = qrcode::renderColourQr(settings);
    ASSERT_TRUE(rendered) << rendered.error();
    EXPECT_EQ(zbarDecode(rendered->image), settings.words);
}

INSTANTIATE_TEST_SUITE_P(All, Formats, ::testing::ValuesIn(formatCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- upright photos ---

struct OrientationCase {
    int orientation;
    // For value 6 this is green, white, red, blue. A quarter turn clockwise brings the stored
    // bottom left, red, to the top left and the stored top left, green, to the top right, which is
    // kUpright again.
    Corners stored;  // what the camera wrote, for the upright picture kUpright
};

// From the EXIF definition of each value: where the upright picture's corners lie in the file.
const OrientationCase kOrientations[] = {
    {1, {kRed, kGreen, kBlue, kWhite}},  {2, {kGreen, kRed, kWhite, kBlue}}, {3, {kWhite, kBlue, kGreen, kRed}},
    {4, {kBlue, kWhite, kRed, kGreen}},  {5, {kRed, kBlue, kGreen, kWhite}}, {6, {kGreen, kWhite, kRed, kBlue}},
    {7, {kWhite, kGreen, kBlue, kRed}},  {8, {kBlue, kRed, kWhite, kGreen}},
};

// The entry that hands bytes to a chosen reader, as the fuzz targets use it: each format's own
// reader takes it, every other one refuses it with a reason.
TEST(PictureFormats, EachReaderChosenByNameTakesItsOwnFormatOnly) {
    const std::vector<std::pair<picture::PictureFormat, Bytes>> made{
        {picture::PictureFormat::Png, pngBytes(picture())},
        {picture::PictureFormat::Jpeg, encodeJpeg(picture())},
        {picture::PictureFormat::Gif,
         encodeGif(48, 32, cornerIndices(picture()), {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255})},
        {picture::PictureFormat::Bmp, encodeBmp(picture(), {})},
        {picture::PictureFormat::Webp, encodeWebp(48, 32, opaque(picture()), true)},
    };
    // Pairs every reader with every file, 25 in all, of which the five on the diagonal must
    // succeed.
    for (const auto& [reader, unused] : made)
        for (const auto& [format, bytes] : made) {
            picture::WholeImage whole;
            const auto read = picture::readPictureBytes(reader, bytes, whole, 0);
            const std::string& error = read.error();
            // Streaming returns a reference to the temporary Message, and auto copies it, so the
            // text can still be used in the checks below.
            const auto pair = ::testing::Message() << static_cast<int>(reader) << " reading " << static_cast<int>(format);
            if (reader == format) {
                ASSERT_TRUE(read) << pair << ": " << error;
                EXPECT_EQ(whole.image.width, 48) << pair;
                EXPECT_EQ(whole.image.height, 32) << pair;
            } else {
                EXPECT_FALSE(read) << pair;
                EXPECT_FALSE(error.empty()) << pair;
            }
        }
}

TEST(PictureOrientation, EveryExifValueComesOutUprightFromJpegAndWebp) {
    for (const auto& c : kOrientations) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation));
        // Values 5 to 8 swap the axes, so the file must be 32 × 48 to come out as 48 × 32.
        const bool turned = c.orientation >= 5;
        const picture::RgbImage stored = cornerPicture(turned ? 32 : 48, turned ? 48 : 32, c.stored);
        // Even values are written big-endian and odd ones little-endian, so both byte orders pass
        // through both formats.
        const Bytes exif = exifWithOrientation(c.orientation, c.orientation % 2 == 0);
        for (const Bytes& file : {encodeJpeg(stored, JpegKind::Colour, 95, exif),
                                  encodeWebp(stored.width, stored.height, opaque(stored), true, exif)}) {
            picture::RgbImage image;
            std::string error;
            ASSERT_TRUE(readBytes(file, &image, &error)) << error;
            EXPECT_EQ(image.width, 48);
            EXPECT_EQ(image.height, 32);
            expectCorners(image, kUpright, 12);
        }
    }
}

TEST(PictureOrientation, TurnedPhotoIsScaledDownBeforeItIsHeld) {
    // Stored sideways at 480×320, shown upright at 320×480; wanted 40 on the shorter side.
    const picture::RgbImage stored = cornerPicture(480, 320, kOrientations[5].stored);
    picture::RgbImage image;
    std::string error;
    ASSERT_TRUE(readBytes(encodeJpeg(stored, JpegKind::Colour, 90, exifWithOrientation(6)), &image, &error, 40)) << error;
    // The shorter side of 320 over the wanted 40 is a factor of 8, and 480 / 8 gives the 60.
    EXPECT_EQ(image.width, 40);
    EXPECT_EQ(image.height, 60);
    expectCorners(image, kUpright, 16);
}

TEST(ExifOrientation, BrokenOrOddBlocksMeanAsStored) {
    Bytes good = exifWithOrientation(6);
    EXPECT_EQ(picture::exifOrientation(good), 6);
    EXPECT_EQ(picture::exifOrientation(Bytes(good.begin() + 6, good.end())), 6);  // WebP keeps no "Exif" prefix
    EXPECT_EQ(picture::exifOrientation(exifWithOrientation(8, true)), 8);

    // Returns a copy of good with one or two bytes replaced. at2 = 0 means no second change, so
    // the first byte of the block can only be changed through at.
    auto changed = [&](std::size_t at, std::uint8_t value, std::size_t at2 = 0, std::uint8_t value2 = 0) {
        Bytes b = good;
        b[at] = value;
        if (at2) b[at2] = value2;
        return b;
    };
    // Offsets count from the start of the block: 6 bytes of prefix, 8 of TIFF header, 2 for the
    // entry count and 12 for the first entry. The orientation entry thus starts at 28, with its
    // type at 30. Each case must give 1, the value for a picture stored upright.
    const Bytes cases[] = {
        {},
        Bytes(good.begin(), good.begin() + 20),  // cut inside the directory
        exifWithOrientation(0),
        exifWithOrientation(9),
        changed(6, 'X'),    // neither byte order
        changed(8, 43),     // not 42
        changed(10, 0xF0),  // directory offset past the end
        changed(14, 0xFF, 6 + 8 + 2 + 12, 0x13),  // more entries than there are bytes, none the orientation
        changed(6 + 8 + 2 + 12 + 2, 7),  // orientation given as a type that is not a number
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(picture::exifOrientation(cases[i]), 1) << "case " << i;
}

// --- scaled reading ---

// 4 × 4 blocks of flat colour: shrunk by 4 the blocks become single pixels, exactly.
picture::RgbImage blocks(int width, int height) {
    picture::RgbImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Up to 64 × 48 this stays at or below 15 * 7 + 11 * 13 = 248, so it can serve as a
            // GIF palette index. Larger pictures go beyond 255 and only use it to derive colours.
            const int b = (x / 4) * 7 + (y / 4) * 13;
            // The cast keeps the low byte, which spreads neighbouring blocks over quite different
            // colours: b = 7 gives 259, 637 and 371, stored as 3, 125 and 115.
            image.at(x, y)[0] = static_cast<std::uint8_t>(b * 37);
            image.at(x, y)[1] = static_cast<std::uint8_t>(b * 91);
            image.at(x, y)[2] = static_cast<std::uint8_t>(b * 53);
        }
    return image;
}

TEST(PictureScaling, InterlacedPngAndGifHoldOnlyTheShrunkPicture) {
    const picture::RgbImage image = blocks(64, 48);
    const ScratchDir dir;
    writeColourPng(dir.path() / "i.png", 64, 48,
                   [&](int x, int y) {
                       // The colour is packed with red in the top byte and alpha in the lowest,
                       // where 255 is opaque.
                       const std::uint8_t* p = image.at(x, y);
                       return static_cast<std::uint32_t>(p[0] << 24 | p[1] << 16 | p[2] << 8 | 255);
                   },
                   false, 8, true);
    std::ifstream in(dir.path() / "i.png", std::ios::binary);
    const Bytes png(std::istreambuf_iterator<char>(in), {});
    // The GIF indexes a palette of the same block colours.
    Bytes palette, indices;
    // Entry i holds the colour that blocks() gives for b = i, wrapped to a byte in the same way.
    // The indices below can then be b itself, and both files show the same picture.
    for (int i = 0; i < 256; ++i)
        for (int c : {i * 37, i * 91, i * 53}) palette.push_back(static_cast<std::uint8_t>(c));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) indices.push_back(static_cast<std::uint8_t>((x / 4) * 7 + (y / 4) * 13));
    const Bytes gif = encodeGif(64, 48, indices, palette, -1, true);
    for (const Bytes& file : {png, gif}) {
        picture::RgbImage shrunk;
        std::string error;
        // Wanting 12 of the shorter side's 48 allows a shrink by exactly 4. Any other factor would
        // mix colours across block borders and break the exact comparison below.
        ASSERT_TRUE(readBytes(file, &shrunk, &error, 12)) << error;
        ASSERT_EQ(shrunk.width, 16);
        ASSERT_EQ(shrunk.height, 12);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(0, std::memcmp(shrunk.at(x, y), image.at(x * 4, y * 4), 3)) << x << "," << y;
    }
}

TEST(PictureScaling, AGifScreenFarLargerThanItsFrameIsTheFrameAlone) {
    // A 2×2 frame on a logical screen of 14000×14000: the screen costs the file nothing, so it
    // must not cost us 196 megapixels of white either.
    const Bytes indices{0, 1, 2, 3};
    const Bytes rgbw{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    for (bool interlaced : {false, true}) {
        Bytes gif = encodeGif(2, 2, indices, rgbw, -1, interlaced);
        // Bytes 6 to 9 hold the screen's width and height, low byte first. 14000 is 0x36B0, so
        // each becomes B0 36, while the frame's own size stays 2 × 2.
        gif[6] = gif[8] = 14000 & 0xFF;
        gif[7] = gif[9] = 14000 >> 8;
        picture::RgbImage image;
        std::string error;
        ASSERT_TRUE(readBytes(gif, &image, &error, 0)) << error;
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 2);
        // Index 0 is red and index 3 is white, so these two pixels show that the frame was placed
        // from its own corner.
        EXPECT_EQ(image.at(0, 0)[0], 255);
        EXPECT_EQ(image.at(1, 1)[2], 255);
    }
}

TEST(PictureScaling, JpegAndWebpDecodeSmallButNeverBelowTheWantedSide) {
    const picture::RgbImage big = cornerPicture(800, 600, kUpright);
    for (const Bytes& file : {encodeJpeg(big, JpegKind::Colour, 85), encodeWebp(800, 600, opaque(big), false)}) {
        // 600 leaves no room to shrink and 299 lies just under half of it, so halving to 300 is
        // still allowed. 100 permits a much stronger reduction.
        for (int wanted : {100, 299, 600}) {
            picture::RgbImage image;
            std::string error;
            ASSERT_TRUE(readBytes(file, &image, &error, wanted)) << error;
            EXPECT_GE(std::min(image.width, image.height), wanted);
            // Shows that shrinking did take place: for 100 the shorter side must stay under 208,
            // far from the stored 600. The extra 8 leaves room for rounding.
            EXPECT_LT(std::min(image.width, image.height), 2 * wanted + 8);
            EXPECT_NEAR(static_cast<double>(image.width) / image.height, 800.0 / 600.0, 0.05);
            expectCorners(image, kUpright, 16);
        }
    }
}

// --- what cannot be read ---

// Everything written to fd 2 while it runs.
template <class F>
std::string stderrOf(F&& run) {
    // Text already buffered belongs to the real stderr, so it is pushed out before the descriptor
    // is swapped.
    std::fflush(stderr);
    std::FILE* capture = std::tmpfile();
    const int saved = dup(2);
    // Redirecting the descriptor itself also catches what C libraries print, which replacing the
    // buffer of std::cerr would miss.
    dup2(fileno(capture), 2);
    run();
    // Flushed again before the switch back, or buffered text would miss the capture and turn up on
    // the console.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    // The duplicated descriptor shares its position with capture, which now stands at the end of
    // what was written.
    std::rewind(capture);
    // ch is an int so that a byte of 0xFF is not mistaken for EOF.
    for (int ch; (ch = std::fgetc(capture)) != EOF;) text += static_cast<char>(ch);
    std::fclose(capture);
    return text;
}

TEST(PictureDamage, TruncatedJpegShowsWhatItHasQuietly) {
    const picture::RgbImage original = blocks(256, 256);
    const Bytes whole = encodeJpeg(original, JpegKind::Colour, 95);
    picture::RgbImage image;
    std::string error;
    // Carried out of the lambda so that the ASSERT below can end the test. Inside, it would only
    // leave the lambda.
    bool read = false;
    const std::string written = stderrOf([&] {
        read = readBytes(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 3 / 4)),
                         &image, &error);
    });
    EXPECT_EQ(written, "");
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(image.width, 256);
    ASSERT_EQ(image.height, 256);
    // The top came through.
    for (int x = 2; x < 256; x += 4) EXPECT_NEAR(image.at(x, 10)[1], original.at(x, 10)[1], 16) << x;
}

TEST(PictureDamage, EveryFormatCutShortIsRefusedQuietlyInChinese) {
    const picture::RgbImage image = cornerPicture(64, 64, kUpright);
    const Bytes rgbw{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    const std::pair<const char*, Bytes> files[] = {
        {"PNG图片已损坏", pngBytes(image)},
        {"JPG图片已损坏", encodeJpeg(image)},
        {"GIF图片已损坏", encodeGif(64, 64, cornerIndices(image), rgbw)},
        {"BMP图片已损坏", encodeBmp(image, {})},
        {"WebP图片已损坏", encodeWebp(64, 64, opaque(image), true)},
    };
    for (const auto& file : files) {
        // Named members, not a structured binding: clang 14, which can build the tests too,
        // cannot capture a binding in a lambda.
        const auto& reason = file.first;
        const auto& whole = file.second;
        // The JPEG is cut inside its header, the others anywhere past the start.
        for (std::size_t keep : {std::size_t{20}, whole.size() / 2, whole.size() - 20}) {
            // Longer cuts are left out for JPEG because they can still give a picture, as the test
            // before this one shows.
            if (std::string(reason).starts_with("JPG") && keep > 20) continue;
            SCOPED_TRACE(std::string(reason) + " cut to " + std::to_string(keep));
            std::string error;
            picture::RgbImage out;
            const std::string written =
                stderrOf([&] { EXPECT_FALSE(readBytes(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep)), &out, &error)); });
            EXPECT_EQ(written, "");
            // Only the beginning is compared, so more text may follow the reason.
            EXPECT_TRUE(error.starts_with(reason)) << error;
        }
    }
}

TEST(PictureDamage, BrokenPngDataIsNotEchoedByTheLibrary) {
    Bytes png = pngBytes(blocks(64, 48));
    // XOR with a value other than zero is certain to change the byte, whatever the compressor put
    // there.
    png[png.size() - 30] ^= 0x55;  // inside the compressed data: a bad check value
    std::string error;
    picture::RgbImage out;
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(readBytes(png, &out, &error)); }), "");
    EXPECT_TRUE(error.starts_with("PNG图片已损坏")) << error;
}

TEST(PictureFormats, UnsupportedOnesAreNamedAndTheRestListed) {
    // Samples with zero bytes inside are passed as std::string with a length, since a bare literal
    // would end at its first zero. For the ftyp samples that length equals the box size in the
    // fourth byte, 0x18 = 24 or 0x1c = 28.
    auto bytes = [](std::string_view text) { return Bytes(text.begin(), text.end()); };
    const std::pair<Bytes, std::string> cases[] = {
        {bytes(std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24)), "暂不支持HEIC格式的图片，请先另存为JPG或PNG"},
        {bytes(std::string("\0\0\0\x18" "ftypmif1\0\0\0\0mif1miaf", 24)), "暂不支持HEIF格式的图片，请先另存为JPG或PNG"},
        {bytes(std::string("\0\0\0\x1c" "ftypavif\0\0\0\0avifmif1miaf", 28)), "暂不支持AVIF格式的图片，请先另存为JPG或PNG"},
        {bytes(std::string("\0\0\0\x18" "ftypmif1\0\0\0\0mif1avif", 24)), "暂不支持AVIF格式的图片，请先另存为JPG或PNG"},
        {bytes(std::string("II*\0\x08\0\0\0", 8)), "暂不支持TIFF格式的图片，请先另存为JPG或PNG"},
        {bytes(std::string("MM\0*\0\0\0\x08", 8)), "暂不支持TIFF格式的图片，请先另存为JPG或PNG"},
        {bytes("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"), "暂不支持PDF格式的图片，请先另存为JPG或PNG"},
        {bytes("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>"),
         "暂不支持SVG格式的图片，请先另存为JPG或PNG"},
        {bytes(std::string("\0\0\0\x18" "ftypmp42\0\0\0\0isommp42", 24)),
         "不是支持的图片格式（支持PNG、JPG、GIF、BMP、WebP）：" + pictureFile()},
        {bytes("hello, this is text"), "不是支持的图片格式（支持PNG、JPG、GIF、BMP、WebP）：" + pictureFile()},
        {bytes("BMx"), "不是支持的图片格式（支持PNG、JPG、GIF、BMP、WebP）：" + pictureFile()},
        {{}, "图片是空文件：" + pictureFile()},
    };
    // Messages are compared whole. The ones for unknown and empty files also name the path, which
    // is why those were built with pictureFile().
    for (const auto& [file, message] : cases) {
        std::string error;
        picture::RgbImage out;
        EXPECT_FALSE(readBytes(file, &out, &error));
        EXPECT_EQ(error, message);
    }
}

// Tiny files that claim a huge picture: refused before the sink hears of it.
TEST(PictureSizeGuard, HugeClaimsAreRefusedBeforeAnyPixel) {
    auto be32 = [](Bytes& b, std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
    };
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The argument starts with the four-letter type. The length field leaves those four bytes out,
    // while the check value covers them along with the data. With correct check values the file
    // has no fault there to be refused for, so the size is what decides.
    auto chunk = [&](Bytes typeAndData) {
        be32(png, static_cast<std::uint32_t>(typeAndData.size() - 4));
        png.insert(png.end(), typeAndData.begin(), typeAndData.end());
        be32(png, static_cast<std::uint32_t>(crc32(0, typeAndData.data(), static_cast<unsigned>(typeAndData.size()))));
    };
    Bytes ihdr{'I', 'H', 'D', 'R'};
    be32(ihdr, 100000);
    be32(ihdr, 100000);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    chunk(ihdr);
    // Just the two bytes that open a zlib stream, with no pixel data behind them.
    chunk({'I', 'D', 'A', 'T', 0x78, 0x9C});
    chunk({'I', 'E', 'N', 'D'});
    // Baseline frame header for 60000 × 60000, three components, then nothing.
    const Bytes jpeg{0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 0xEA, 0x60, 0xEA, 0x60, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1,
                     0xFF, 0xDA, 0, 12, 3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0};
    // Screen and frame both claim 0xFFFF by 0xFFFF. A huge screen alone would not do, since a
    // small frame on it is read as the frame.
    const Bytes gif{'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                    ',', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 2, 0x4C, 0x01, 0, ';'};
    Bytes bmp = encodeBmp(picture::RgbImage(2, 2), {});
    // The width is at byte 18, after 14 bytes of file header and the 4-byte header size, and the
    // height at 22. 100000 is 0x0186A0, low byte first, and the top byte is already 0 from the 2 ×
    // 2 original.
    bmp[18] = 0xA0, bmp[19] = 0x86, bmp[20] = 0x01;  // width 100000
    bmp[22] = 0xA0, bmp[23] = 0x86, bmp[24] = 0x01;  // height 100000
    // This header stores each side less one in three bytes: 0x3FFF is 16383, so 16384 × 16384,
    // about 268 million pixels against a limit of 200 million.
    const Bytes webp{'R', 'I', 'F', 'F', 30, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0,
                     0, 0, 0, 0, 0xFF, 0x3F, 0, 0xFF, 0x3F, 0, 'V', 'P', '8', 'L', 0, 0, 0, 0};
    // Lossless WebP, 12000 × 12000: within the limit of all formats, but that decoder holds it whole.
    Bytes lossless{'R', 'I', 'F', 'F', 17, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'L', 5, 0, 0, 0, 0x2F};
    // Width and height, each less one, fill 14 bits apiece. The product is 144 million pixels,
    // above the lossless limit of 100 million but below the general one of 200 million.
    const std::uint32_t bits = (12000 - 1) | (12000 - 1) << 14;
    for (int i = 0; i < 4; ++i) lossless.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    // RIFF chunks are padded to an even length. The data is 5 bytes long, and this extra byte is
    // not counted in its size field.
    lossless.push_back(0);
    const std::pair<Bytes, std::string> cases[] = {
        {png, "图片太大（100000×100000）：最多支持20000万像素，请先缩小图片"},
        {lossless, "图片太大（12000×12000）：无损WebP图片最多支持10000万像素，请先缩小图片"},
        {jpeg, "图片太大（60000×60000）：最多支持20000万像素，请先缩小图片"},
        {gif, "图片太大（65535×65535）：最多支持20000万像素，请先缩小图片"},
        {bmp, "图片太大（100000×100000）：最多支持20000万像素，请先缩小图片"},
        {webp, "图片太大（16384×16384）：最多支持20000万像素，请先缩小图片"},
    };
    // Notes whether it was called at all, so the test can tell a refusal made up front from one
    // that comes after rows have begun.
    struct Tattler final : picture::RowSink {
        bool told = false;
        void begin(int, int) override { told = true; }
        void row(int, const std::uint8_t*) override { told = true; }
    };
    for (const auto& [file, message] : cases) {
        // A fresh sink for each file, so told speaks for that file alone.
        Tattler sink;
        const auto read = readAsFile(file, sink, 640);
        EXPECT_FALSE(read);
        EXPECT_EQ(read.error(), message);
        EXPECT_FALSE(sink.told);
    }
}

TEST(PictureSizeGuard, PicturesTooLargeToHoldAreRefusedInChinese) {
    // Progressive, 15000 × 13000 with full-size colour: its coefficients alone would take over a
    // gigabyte before the first pixel.
    const Bytes jpeg{0xFF, 0xD8, 0xFF, 0xC2, 0, 17, 8, 0x32, 0xC8, 0x3A, 0x98, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0,
                     0xFF, 0xDA, 0, 12, 3, 1, 0, 2, 0, 3, 0, 0, 0, 0};
    // 11000 × 11000 lossy with alpha in a few dozen bytes: the decoder would hold the whole alpha
    // plane, however small the picture it is asked for.
    Bytes webp{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0,
               0x10, 0, 0, 0, 0xF7, 0x2A, 0, 0xF7, 0x2A, 0, 'A', 'L', 'P', 'H', 2, 0, 0, 0, 0, 0,
               'V', 'P', '8', ' ', 16, 0, 0, 0, 0x30, 0, 0, 0x9D, 0x01, 0x2A, 0xF8, 0x2A, 0xF8, 0x2A};
    // The six zeros complete the last chunk: it declares 16 bytes and ten are written out above.
    webp.resize(webp.size() + 6);
    // The RIFF size counts everything after its own first eight bytes, so it can only be filled in
    // once the length is final.
    const auto riff = static_cast<std::uint32_t>(webp.size() - 8);
    for (int i = 0; i < 4; ++i) webp[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    const std::pair<const char*, const Bytes*> files[] = {{"JPEG", &jpeg}, {"WebP", &webp}};
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        picture::WholeImage sink;
        const auto read = readAsFile(*file, sink, 640);
        EXPECT_FALSE(read);
        // At 195 and 121 million pixels both files are within the general limit of 200 million.
        // They are refused for the memory that decoding would need, so the message speaks of
        // memory and not of size.
        EXPECT_EQ(read.error(), "内存不足，无法读取图片：" + pictureFile());
        // The sink's picture is still empty, so the refusal came before any room was made for it.
        EXPECT_EQ(sink.image.width, 0);
    }
}

TEST(PictureFile, MissingFolderAndEmptyAnswersAreNamed) {
    const ScratchDir dir;
    picture::WholeImage sink;
    // These paths go straight to readPictureRows, without the shared file. The first two messages
    // repeat the path exactly as given, while an empty answer has nothing to name.
    const std::pair<std::string, std::string> cases[] = {
        {(dir.path() / "无.jpg").string(), "找不到图片：" + (dir.path() / "无.jpg").string()},
        {dir.path().string(), "无法读取图片（这是一个文件夹）：" + dir.path().string()},
        {std::string(), "没有输入图片路径"},
    };
    for (const auto& [typed, message] : cases) {
        const auto read = picture::readPictureRows(typed, sink, 0);
        EXPECT_FALSE(read) << typed;
        EXPECT_EQ(read.error(), message);
    }
}

}  // namespace
}  // namespace tarvo::testing
