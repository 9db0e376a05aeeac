/*
 * Draws test pictures and writes them as PNG files through libpng. Most pictures are colour
 * functions that writeColourPng turns into sample bytes; the palette picture packs its own
 * indexes. Both ways end in writeRawPng, which does all the libpng work and throws
 * std::runtime_error on failure. Noise comes from a generator seeded per fixture and advanced
 * pixel by pixel, so the order in which pixels are visited is part of the picture.
 */
#include "qr_fixtures.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>

#include "qrcode/qr_grid.h"

namespace tarvo::testing {

namespace {

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng's error handler must not return to its caller, so this one leaves by throwing.
[[noreturn]] void throwError(png_structp, png_const_charp message) { throw std::runtime_error(message); }

// Samples per pixel, needed for the row size; a palette image stores one index per pixel, hence 1.
int channels(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;  // palette
    }
}

}  // namespace

void writeRawPng(const std::filesystem::path& path, int width, int height, const PngLayout& layout,
                 const std::vector<std::uint8_t>& samples) {
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.string().c_str(), "wb"));
    if (!file) throw std::runtime_error("cannot create " + path.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, throwError, nullptr);
    png_infop info = png_create_info_struct(png);
    // Declared after file, so it is destroyed first: libpng's structures go before the stream they
    // write to is closed, on a throw as well.
    struct Destroy {
        png_structp* p;
        png_infop* i;
        ~Destroy() { png_destroy_write_struct(p, i); }
    } destroy{&png, &info};
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), layout.bitDepth,
                 layout.colorType, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // A trailing group of fewer than three bytes is dropped; 48 bytes give 16 entries.
    for (std::size_t i = 0; i + 2 < layout.palette.size(); i += 3)
        palette.push_back({layout.palette[i], layout.palette[i + 1], layout.palette[i + 2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // Alphas belong to the palette entries from 0 up; entries past the end of the list stay
    // opaque.
    if (!layout.paletteAlpha.empty())
        png_set_tRNS(png, info, layout.paletteAlpha.data(), static_cast<int>(layout.paletteAlpha.size()), nullptr);
    if (layout.greyOrRgbKey) {
        png_color_16 key{};
        key.gray = key.red = key.green = key.blue = layout.keyValue;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    // This writes the header, palette and transparency chunks, so they must all be set by now.
    png_write_info(png, info);
    // Bits are rounded up to whole bytes per row: 5 pixels of 4 bits are 20 bits, so 3 bytes.
    const std::size_t rowBytes =
        (static_cast<std::size_t>(width) * channels(layout.colorType) * layout.bitDepth + 7) / 8;
    // The row pointers below are computed from rowBytes and height alone; with fewer samples they
    // would run past the buffer.
    if (samples.size() != rowBytes * static_cast<std::size_t>(height)) throw std::runtime_error("sample count");
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(samples.data() + rowBytes * static_cast<std::size_t>(y));
    // Given all rows at once, libpng makes the Adam7 passes itself when the image is interlaced.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
}

// Calls colour exactly once per pixel, row by row from the left. The noisy fixtures draw random
// numbers in that call, so another order would change their pictures. Only depths 8 and 16 are
// produced.
void writeColourPng(const std::filesystem::path& path, int width, int height, const ColourAt& colour,
                    bool withAlpha, int bitDepth, bool interlaced) {
    PngLayout layout{withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, bitDepth, interlaced, {}, {}, false, 0};
    const int n = withAlpha ? 4 : 3;
    std::vector<std::uint8_t> samples;
    samples.reserve(static_cast<std::size_t>(width) * height * n * (bitDepth / 8));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, y);
            for (int k = 0; k < n; ++k) {
                // Takes the bytes from the top down: 0x1E5AC8FF gives 1E, 5A, C8 and then FF, the
                // alpha, which is left out when n is 3.
                const auto v = static_cast<std::uint8_t>(c >> (24 - 8 * k));
                samples.push_back(v);
                // The high byte was pushed first, as PNG wants; 0x80 becomes the sample 0x80DA.
                if (bitDepth == 16) samples.push_back(static_cast<std::uint8_t>(v ^ 0x5a));  // low byte: noise
            }
        }
    }
    writeRawPng(path, width, height, layout, samples);
}

std::string fixtureName(Fixture f) {
    switch (f) {
        case Fixture::Dark: return "dark";
        case Fixture::Light: return "light";
        case Fixture::Busy: return "busy";
        case Fixture::Transparent: return "transparent";
        case Fixture::Palette: return "palette";
        case Fixture::SixteenBit: return "sixteen_bit";
    }
    return "unknown";
}

void writeFixture(const std::filesystem::path& path, Fixture f, int side) {
    const int w = side + side / 3;  // landscape: the generator crops the centre square
    const int h = side;
    // Each fixture has its own fixed seed (Dark 1, Light 7920), and mt19937's sequence is set by
    // the standard. Plain % keeps the numbers equal everywhere, while the standard distributions
    // may differ between libraries.
    std::mt19937 rng(static_cast<unsigned>(f) * 7919u + 1u);
    auto noise = [&](int range) { return static_cast<std::uint32_t>(rng() % static_cast<unsigned>(range)); };
    // Each part must stay within 0-255, or it spills into its neighbour's bits.
    auto rgb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255) {
        return (r << 24) | (g << 16) | (b << 8) | a;
    };
    // Two draws go into named values first: a call's arguments are evaluated in no fixed order, and
    // compilers differ in it. Blue before red is the order the expected digests were taken in.
    switch (f) {
        case Fixture::Dark:
            writeColourPng(path, w, h, [&](int x, int y) {
                const std::uint32_t blue = noise(15);
                return rgb(10 + noise(20), 5 + (x + y) % 15, 20 + blue);
            });
            return;
        case Fixture::Light:
            writeColourPng(path, w, h, [&](int x, int) {
                const std::uint32_t blue = noise(25);
                return rgb(235 + noise(20), 240 + x % 15, 230 + blue);
            });
            return;
        case Fixture::Busy:
            // Saturated colours changing every few pixels: the hardest background for a decoder.
            writeColourPng(path, w, h, [&](int x, int y) {
                // Pixels of a 3 × 3 block share a cell: x 3-5, y 0-2 gives 31, so red is 3007 %
                // 256 = 191. Green adds noise per pixel and may wrap past 255.
                const std::uint32_t cell = static_cast<std::uint32_t>((x / 3) * 31 + (y / 3) * 17);
                return rgb((cell * 97) % 256, (cell * 57 + noise(64)) % 256, (cell * 23) % 256);
            });
            return;
        case Fixture::Transparent:
            // A coloured disc on a see-through ground, soft edge, plus a half-transparent band.
            writeColourPng(path, w, h, [&](int x, int y) {
                const int dx = x - w / 2, dy = y - h / 2;
                const int d2 = dx * dx + dy * dy, r = h / 3;
                // The band is tested first and so wins over the soft ring: at side 96 it covers
                // rows 0-15, and the ring would begin at row 13.
                if (y < h / 6) return rgb(200, 30, 30, 128);
                if (d2 < r * r) return rgb(30, 90, 200, 255);
                if (d2 < (r + 4) * (r + 4)) return rgb(30, 90, 200, 100);
                return rgb(0, 0, 0, 0);
            }, true);
            return;
        case Fixture::Palette: {
            // Four-bit palette with stripes, one entry see-through.
            PngLayout layout{3 /*PNG_COLOR_TYPE_PALETTE*/, 4, false, {}, {255, 255, 0}, false, 0};
            for (int i = 0; i < 16; ++i) {
                layout.palette.push_back(static_cast<std::uint8_t>(i * 16));
                layout.palette.push_back(static_cast<std::uint8_t>(255 - i * 12));
                layout.palette.push_back(static_cast<std::uint8_t>((i * 77) % 256));
            }
            const std::size_t rowBytes = (static_cast<std::size_t>(w) * 4 + 7) / 8;
            std::vector<std::uint8_t> samples(rowBytes * static_cast<std::size_t>(h), 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Diagonal stripes five pixels wide: x + y from 10 to 14 gives the see-through
                    // entry 2, and again every 80.
                    const auto index = static_cast<std::uint8_t>(((x + y) / 5) % 16);
                    auto& byte = samples[rowBytes * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) / 2];
                    // The left pixel of a pair takes the high four bits. OR relies on the zeroed
                    // buffer: x 4 and 5 in row 0 have indexes 0 and 1, so byte 2 becomes 0x01.
                    byte = static_cast<std::uint8_t>(byte | (x % 2 == 0 ? index << 4 : index));
                }
            writeRawPng(path, w, h, layout, samples);
            return;
        }
        case Fixture::SixteenBit:
            // Sixteen bits a channel, interlaced: a smooth colour gradient.
            writeColourPng(path, w, h, [&](int x, int y) {
                // Division by the full size stops short of 255: at w = 128 the last column has red
                // 127 * 255 / 128 = 253.
                return rgb(static_cast<std::uint32_t>(x * 255 / w), static_cast<std::uint32_t>(y * 255 / h), 128);
            }, false, 16, true);
            return;
    }
}

// Version 1 is only the lower bound: the 10 bytes of "WRONG TEXT" need version 2 at level H, 25
// modules a side, so a picture of 200 × 200 pixels. No quiet zone is drawn. The version is
// returned so that a caller can check that its own code has the same module count.
int writeOtherCodePicture(const std::filesystem::path& path, const std::string& otherText) {
    const auto other = qrcode::encodeBytes(otherText, 1, qrcode::EcLevel::H);
    if (!other) throw std::runtime_error("cannot encode the other text");
    const int n = other->size();
    constexpr int s = 8;
    writeColourPng(path, n * s, n * s,
                   [&](int x, int y) { return other->dark(x / s, y / s) ? 0x000000ffu : 0xffffffffu; });
    return other->version();
}

}  // namespace tarvo::testing
