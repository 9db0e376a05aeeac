// The image and QR libraries the static Windows program carries, built from Debian's sources by
// scripts/windows-deps.sh: each one linked in and working under Wine, and zbar's code-page
// conversions, which that build supplies itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <qrencode.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <zbar.h>

#include "picture/image.h"
#include "picture/picture_io.h"
#include "picture/png_write.h"
#include "files/utf8_path.h"
#include "scratch.h"

// The shim inside libzbar.a; its header is not installed, only zbar needs it.
extern "C" {
// Declared by hand, so the type and the three signatures have to agree with the shim's. C linkage
// keeps the names unmangled for the linker.
typedef void* iconv_t;
// The target character set comes first and the source second. Failure is the value -1 cast to
// iconv_t, not a null pointer.
iconv_t iconv_open(const char* tocode, const char* fromcode);
// Moves both pointers forward and lowers both counts by what it has consumed and written, which is
// how callers learn the length of the result.
std::size_t iconv(iconv_t cd, char** inbuf, std::size_t* inbytesleft, char** outbuf, std::size_t* outbytesleft);
int iconv_close(iconv_t cd);
}

namespace tarvo {
namespace {

using picture::RgbImage;

// A QR code of the bytes, black on white, scale pixels a module and a quiet zone of four modules.
RgbImage qrImage(const std::string& bytes, int scale) {
    // Takes a length instead of a terminated string, so a NUL byte can be encoded. Version 0 lets
    // the library choose the smallest symbol that fits the data. The library allocates the code,
    // hence its own function to free it.
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()), 0,
                          QR_ECLEVEL_M),
        QRcode_free);
    // Encoding can fail, for example when the data is too long for a QR code; the caller then gets
    // an empty image.
    if (!code) return {};
    // Four quiet modules on both sides make eight: a 21-module code at scale 4 is (21 + 8) * 4 =
    // 116 pixels wide.
    const int side = (code->width + 8) * scale;
    RgbImage image(side, side);
    // Bit 0 of a module byte says dark; the other bits are the encoder's own notes and are masked
    // off. Only dark modules are painted, so the light ones and the quiet zone keep the colour the
    // image was constructed with.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        // The 4 skips the quiet zone: at scale 4, module 0 starts at pixel 16.
                        std::uint8_t* p = image.at((x + 4) * scale + dx, (y + 4) * scale + dy);
                        p[0] = p[1] = p[2] = 0;
                    }
    return image;
}

// What zbar's image scanner reads from the picture, in binary mode (the bytes as encoded) or in
// text mode (converted to UTF-8 from the character set it guesses).
std::optional<std::string> zbarRead(const RgbImage& image, bool binary) {
    // One byte a pixel with no padding between rows, as the Y800 format set below expects.
    std::vector<unsigned char> grey(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    // Green counts double, as the eye sees it brightest. The sum is at most 4 * 255, so the
    // quotient fits a byte.
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<unsigned char>((image.pixels[i * 3] + image.pixels[i * 3 + 1] * 2 + image.pixels[i * 3 + 2]) / 4);
    std::unique_ptr<zbar::zbar_image_scanner_t, void (*)(zbar::zbar_image_scanner_t*)> scanner(
        zbar::zbar_image_scanner_create(), zbar::zbar_image_scanner_destroy);
    // ZBAR_NONE addresses every symbology at once. Switching them all off has to come before
    // switching QR codes on, or it would undo that.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, binary ? 1 : 0);
    std::unique_ptr<zbar::zbar_image_t, void (*)(zbar::zbar_image_t*)> zimage(zbar::zbar_image_create(),
                                                                              zbar::zbar_image_destroy);
    zbar::zbar_image_set_format(zimage.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(zimage.get(), static_cast<unsigned>(image.width), static_cast<unsigned>(image.height));
    // The null handler means zbar does not free the pixels, which stay owned by grey. As grey is
    // declared before zimage, it is destroyed after it and outlives zbar's use of the buffer.
    zbar::zbar_image_set_data(zimage.get(), grey.data(), grey.size(), nullptr);
    // Zero means no symbol was found and a negative result is an error; both count as nothing
    // read.
    if (zbar::zbar_scan_image(scanner.get(), zimage.get()) <= 0) return std::nullopt;
    const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(zimage.get());
    if (!symbol) return std::nullopt;
    // Built with the length, since the data may contain NUL bytes. The copy is needed because the
    // symbol belongs to zimage, which goes away on return.
    return std::string(zbar::zbar_symbol_get_data(symbol), zbar::zbar_symbol_get_data_length(symbol));
}

TEST(WindowsLibraries, ZbarReadsAQrCodePngBackToItsExactBytes) {
    // Through a PNG in a folder with a Chinese name, as the program saves its codes.
    testing::ScratchDir dir;
    const auto file = dir.path() / *files::pathFromUtf8("二维码 图片/码.png");
    // The third content needs its length spelled out: built from the bare literal, the string
    // would end at the \x00. The sizeof counts the terminator, hence the - 1.
    const std::string contents[] = {
        "https://www.example.com/搜索?q=工具 箱&x=1",
        "你好，世界！二维码 tarvo 1.7",
        std::string("bytes \x00\xFF\xFE\x80 that are no text", sizeof "bytes \x00\xFF\xFE\x80 that are no text" - 1),
    };
    for (const std::string& content : contents) {
        SCOPED_TRACE(content);
        // The folder does not exist in the first round, so the writer is told to make it. Later
        // rounds write over the same file.
        const auto written = picture::writePng(file, qrImage(content, 4), picture::MissingFolder::Make);
        ASSERT_TRUE(written) << written.error();
        const auto back = picture::readPicture(file);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(zbarRead(*back, true), content);
    }
}

TEST(WindowsLibraries, ZbarTextModeConvertsThroughTheCodePageShim) {
    // Without binary mode zbar guesses the character set and converts to UTF-8 with iconv.
    EXPECT_EQ(zbarRead(qrImage("plain ascii 123", 4), false), "plain ascii 123");
    // A byte E9 followed by a blank is not valid UTF-8, so the bytes cannot simply be passed
    // through. The é becomes the two bytes C3 A9.
    EXPECT_EQ(zbarRead(qrImage("caf\xE9 cr\xE8me", 4), false), "caf\xC3\xA9 cr\xC3\xA8me");  // read as ISO 8859-1
}

TEST(WindowsLibraries, IconvShimConvertsWholeBuffersOrNothing) {
    struct Case {
        const char* to;
        const char* from;
        std::string in;
        std::optional<std::string> out;  // nullopt: the conversion fails with EILSEQ
    };
    // The names are spelled in several ways on purpose, with and without hyphens and in both
    // cases. Byte A4 tells part 15 from part 1, where it is the general currency sign.
    const Case cases[] = {
        {"UTF-8", "ISO8859-1", "caf\xE9", "caf\xC3\xA9"},
        {"utf8", "iso-8859-15", "\xA4", "\xE2\x82\xAC"},       // the euro sign of part 15
        {"UTF-8", "SJIS", "\x93\xFA\x96\x7B", "日本"},
        {"UTF-8", "BIG-5", "\xA4\xA4\xA4\xE5", "中文"},
        {"UTF-8", "UTF-8", "二维码", "二维码"},
        {"UTF-8", "UTF-8", "broken \xE4\xBA", std::nullopt},  // a cut-off sequence
        {"UTF-8", "SJIS", "\x93", std::nullopt},               // a lead byte without its trail
        {"ISO8859-1", "UTF-8", "二", std::nullopt},            // not in the target set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to + ": " + c.in);
        iconv_t cd = iconv_open(c.to, c.from);
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
        // A copy, because iconv wants a pointer to non-const characters.
        std::string in = c.in;
        char buffer[64];
        char* inp = in.data();
        char* outp = buffer;
        std::size_t inleft = in.size(), outleft = sizeof buffer;
        // Cleared so that an EILSEQ seen below comes from this conversion and not from an earlier
        // round.
        errno = 0;
        const std::size_t result = iconv(cd, &inp, &inleft, &outp, &outleft);
        if (c.out) {
            ASSERT_EQ(result, 0u);
            // The buffer is not terminated, so the length comes from how far outp has moved.
            EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(outp - buffer)), *c.out);
            EXPECT_EQ(inleft, 0u);
            EXPECT_EQ(outleft, sizeof buffer - c.out->size());
        } else {
            EXPECT_EQ(result, static_cast<std::size_t>(-1));
            EXPECT_EQ(errno, EILSEQ);
            // A usual iconv stops at the bad sequence, after taking "broken ". This one leaves
            // both pointers and counts as they were.
            EXPECT_EQ(inp, in.data());  // nothing consumed
            EXPECT_EQ(outleft, sizeof buffer);
        }
        EXPECT_EQ(iconv_close(cd), 0);
    }

    // Too little room: nothing is written.
    iconv_t cd = iconv_open("UTF-8", "ISO8859-1");
    // Each é takes two bytes in UTF-8, so three need six and the buffer has five. Two of them
    // would fit, but a partial result is not written either.
    char in[] = "\xE9\xE9\xE9";
    char out[5];
    char* inp = in;
    char* outp = out;
    // The terminator is left out of the count.
    std::size_t inleft = 3, outleft = sizeof out;
    EXPECT_EQ(iconv(cd, &inp, &inleft, &outp, &outleft), static_cast<std::size_t>(-1));
    EXPECT_EQ(errno, E2BIG);
    EXPECT_EQ(outleft, sizeof out);

    // Character sets Windows has no code page for are refused when opened.
    for (const char* name : {"ISO8859-11", "ISO8859-16", "GB18030X", "", "UTF-8-AND-MORE-THAN-THIRTY-ONE-CHARACTERS"}) {
        errno = 0;
        // The refusal comes from opening, before there is any text to convert.
        EXPECT_EQ(iconv_open("UTF-8", name), reinterpret_cast<iconv_t>(-1)) << name;
        EXPECT_EQ(errno, EINVAL) << name;
    }
}

// A gradient that compresses well and whose every pixel is known.
RgbImage gradient(int width, int height) {
    RgbImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.at(x, y);
            // Scaled so that the first column is 0 and the last 255; at width 64, column 1 is 255
            // / 63 = 4. Width and height must be at least 2, or this divides by zero.
            p[0] = static_cast<std::uint8_t>(x * 255 / (width - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
            p[2] = 128;
        }
    return image;
}

TEST(WindowsLibraries, LibjpegDecodesAJpegScaledDown) {
    const RgbImage source = gradient(64, 48);
    jpeg_error_mgr errors;
    // A null pointer and size 0 make jpeg_mem_dest allocate the output buffer itself and grow it
    // as needed.
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    {
        jpeg_compress_struct c;
        // The error manager must be in place before jpeg_create_compress, which may already report
        // through it.
        c.err = jpeg_std_error(&errors);
        jpeg_create_compress(&c);
        jpeg_mem_dest(&c, &jpeg, &jpegSize);
        c.image_width = static_cast<JDIMENSION>(source.width);
        c.image_height = static_cast<JDIMENSION>(source.height);
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        // Chooses its settings from the input colour space, so that has to be set before and the
        // quality after.
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 95, TRUE);
        jpeg_start_compress(&c, TRUE);
        while (c.next_scanline < c.image_height) {
            // The library takes non-const rows but only reads them here. Writing a row advances
            // next_scanline, which ends the loop.
            JSAMPROW row = const_cast<JSAMPROW>(source.at(0, static_cast<int>(c.next_scanline)));
            jpeg_write_scanlines(&c, &row, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
    }
    // The library allocated the buffer with malloc and leaves it to the caller, even after the
    // compressor is destroyed. It must live until decoding ends, because jpeg_mem_src does not
    // copy it.
    std::unique_ptr<unsigned char, void (*)(void*)> owned(jpeg, std::free);
    ASSERT_GT(jpegSize, 0u);

    jpeg_decompress_struct d;
    d.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg, jpegSize);
    ASSERT_EQ(jpeg_read_header(&d, TRUE), JPEG_HEADER_OK);
    // Set between reading the header, which resets these fields to their defaults, and starting,
    // which fixes the output size: 64x48 at 1/2 is 32x24.
    d.scale_num = 1;
    d.scale_denom = 2;  // the library's own scaled decoding, as the program reads large photos
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    ASSERT_EQ(d.output_width, 32u);
    ASSERT_EQ(d.output_height, 24u);
    std::vector<std::uint8_t> row(d.output_width * 3);
    int worst = 0;
    while (d.output_scanline < d.output_height) {
        // Taken before the read, which advances output_scanline.
        const int y = static_cast<int>(d.output_scanline);
        JSAMPROW rows[] = {row.data()};
        jpeg_read_scanlines(&d, rows, 1);
        for (int x = 0; x < 32; ++x)
            for (int k = 0; k < 3; ++k) {
                // The average of the 2x2 block the output pixel stands for.
                int expected = 0;
                // For red at x = 0 the block holds 0, 4, 0 and 4, so 2 is expected.
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) expected += source.at(x * 2 + dx, y * 2 + dy)[k];
                worst = std::max(worst, std::abs(row[static_cast<std::size_t>(x) * 3 + k] - expected / 4));
            }
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    // JPEG is lossy, so a small difference is allowed; a wrong row or swapped channels would be
    // far outside it.
    EXPECT_LE(worst, 10);
}

TEST(WindowsLibraries, LibwebpRoundTripsLosslessly) {
    const RgbImage source = gradient(40, 30);
    std::uint8_t* encoded = nullptr;
    // The stride is in bytes, three a pixel without padding. The encoder allocates the output, and
    // 0 is returned on failure.
    const std::size_t size = WebPEncodeLosslessRGB(source.pixels.data(), source.width, source.height, source.width * 3, &encoded);
    std::unique_ptr<std::uint8_t, void (*)(void*)> ownedEncoded(encoded, WebPFree);
    ASSERT_GT(size, 0u);
    int width = 0, height = 0;
    std::unique_ptr<std::uint8_t, void (*)(void*)> decoded(WebPDecodeRGB(encoded, size, &width, &height), WebPFree);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(width, 40);
    ASSERT_EQ(height, 30);
    // Both sides have rows without padding, so one comparison covers the whole picture.
    EXPECT_EQ(std::memcmp(decoded.get(), source.pixels.data(), source.pixels.size()), 0);
}

TEST(WindowsLibraries, GiflibRoundTripsAPalettedPicture) {
    // Stands in for a file: the encoder appends to bytes and the decoder reads on from readAt.
    struct Buffer {
        std::vector<GifByteType> bytes;
        std::size_t readAt = 0;
    } buffer;
    const int width = 12, height = 5;
    std::vector<GifPixelType> pixels(width * height);
    // Runs through the four palette entries, so each row is 0 1 2 3 three times over.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<GifPixelType>(i % 4);
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {255, 255, 255}};

    int error = 0;
    // giflib keeps the first argument in UserData and hands it back through the file object. The
    // callbacks are plain function pointers, so the lambda cannot capture buffer.
    GifFileType* out = EGifOpen(
        &buffer,
        [](GifFileType* gif, const GifByteType* data, int length) {
            auto* b = static_cast<Buffer*>(gif->UserData);
            b->bytes.insert(b->bytes.end(), data, data + length);
            // Anything but the full length would count as a failed write.
            return length;
        },
        &error);
    ASSERT_NE(out, nullptr) << GifErrorString(error);
    // giflib wants a power of two as the number of colours. The screen descriptor takes its own
    // copy, so this map is freed separately.
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EXPECT_EQ(EGifPutScreenDesc(out, width, height, 2, 0, map), GIF_OK);
    // Without a map of its own the image uses the global palette.
    EXPECT_EQ(EGifPutImageDesc(out, 0, 0, width, height, false, nullptr), GIF_OK);
    for (int y = 0; y < height; ++y) EXPECT_EQ(EGifPutLine(out, pixels.data() + y * width, width), GIF_OK);
    // Closing writes the end of the stream and frees out, so it has to come before decoding.
    EXPECT_EQ(EGifCloseFile(out, &error), GIF_OK);
    GifFreeMapObject(map);

    GifFileType* in = DGifOpen(
        &buffer,
        [](GifFileType* gif, GifByteType* data, int length) {
            auto* b = static_cast<Buffer*>(gif->UserData);
            // Hands over no more than is left, so the end of the data shows as a short count and
            // not as a read past the vector.
            const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(length), b->bytes.size() - b->readAt));
            std::memcpy(data, b->bytes.data() + b->readAt, static_cast<std::size_t>(n));
            b->readAt += static_cast<std::size_t>(n);
            return n;
        },
        &error);
    ASSERT_NE(in, nullptr) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(in), GIF_OK);
    ASSERT_EQ(in->ImageCount, 1);
    EXPECT_EQ(in->SWidth, width);
    EXPECT_EQ(in->SHeight, height);
    // Palette indexes are compared here, one byte a pixel; the next check shows that the palette
    // came back too.
    EXPECT_EQ(std::vector<GifPixelType>(in->SavedImages[0].RasterBits, in->SavedImages[0].RasterBits + width * height), pixels);
    EXPECT_EQ(in->SColorMap->Colors[1].Red, 255);
    DGifCloseFile(in, &error);
}

}  // namespace
}  // namespace tarvo
