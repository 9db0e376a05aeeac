/*
 * Builds pictures in memory for tests: JPEG, GIF and WebP files in chosen variants, the Exif data
 * to go in them, and simple RGB images to encode. The libraries do the compression, while the Exif
 * block and the extended WebP container are put together byte by byte. An animated GIF is made in
 * steps: each frame is drawn, its colours are mapped to a fixed palette, and the frames are then
 * written in order. A library failure becomes a std::runtime_error, so a test never goes on with
 * half a picture.
 */
#include "picture_fixtures.h"

#include <algorithm>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>
#include <webp/encode.h>

namespace tarvo::testing {

namespace {

// The casts keep the low 8 bits, so 0x0112 becomes 01 12 in big-endian order and 12 01 in
// little-endian.
void put16(Bytes& out, unsigned v, bool big) {
    if (big) {
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    } else {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
}

// The halves have to be swapped along with the bytes inside them: 8 is written as 00 00 00 08 or
// 08 00 00 00.
void put32(Bytes& out, std::uint32_t v, bool big) {
    put16(out, big ? v >> 16 : v & 0xFFFF, big);
    put16(out, big ? v & 0xFFFF : v >> 16, big);
}

void putLe32(Bytes& out, std::uint32_t v) { put32(out, v, false); }

// libjpeg's own handler ends the process, and a replacement must not return to the library.
// Throwing lets the encoder's cleanup object run.
[[noreturn]] void jpegThrow(j_common_ptr) { throw std::runtime_error("libjpeg failed"); }

// giflib passes the pointer given to EGifOpen back as UserData. Returning less than the full
// length would count as a write error.
int writeToBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

}  // namespace

// Writes the 6-byte Exif prefix and then a TIFF structure of 38 bytes: an 8-byte header, a
// directory with two entries of 12 bytes each, and its end. The orientation isn't checked, so a
// test can also ask for a value outside the valid range.
Bytes exifWithOrientation(int orientation, bool big) {
    Bytes out{'E', 'x', 'i', 'f', 0, 0};
    out.push_back(big ? 'M' : 'I');
    out.push_back(big ? 'M' : 'I');
    put16(out, 42, big);
    // Offset of the directory, counted from the byte order mark and not from the Exif prefix; it
    // follows the 8-byte header directly.
    put32(out, 8, big);
    put16(out, 2, big);  // two entries: something else, then the orientation
    put16(out, 0x010F, big);  // Make, ASCII, 4 bytes in place
    put16(out, 2, big);
    put32(out, 4, big);
    out.insert(out.end(), {'T', 'a', 'r', 0});
    put16(out, 0x0112, big);
    // Type 3 is a 16-bit number and the count is one.
    put16(out, 3, big);
    put32(out, 1, big);
    put16(out, static_cast<unsigned>(orientation), big);
    // The value field is 4 bytes wide and a short value fills its first two in either byte order,
    // so the padding comes after it.
    put16(out, 0, big);
    put32(out, 0, big);  // no next directory
    return out;
}

Bytes encodeJpeg(const picture::RgbImage& image, JpegKind kind, int quality, const Bytes& exif) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = jpegThrow;
    jpeg_create_compress(&cinfo);
    // Declared once the compressor exists, so that its memory is released on a throw as well as on
    // return.
    struct Destroy {
        jpeg_compress_struct* c;
        ~Destroy() { jpeg_destroy_compress(c); }
    } destroy{&cinfo};
    // With a null buffer libjpeg allocates the output itself. The pointer and size are final after
    // jpeg_finish_compress, and the memory is then the caller's to free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    const bool cmyk = kind == JpegKind::Cmyk || kind == JpegKind::Ycck;
    cinfo.input_components = kind == JpegKind::Grey ? 1 : cmyk ? 4 : 3;
    cinfo.in_color_space = kind == JpegKind::Grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    // The defaults depend on the input colour space, so that must be set first. They also choose
    // the stored colour space, which is why the two CMYK kinds set theirs afterwards.
    jpeg_set_defaults(&cinfo);
    if (kind == JpegKind::Cmyk) jpeg_set_colorspace(&cinfo, JCS_CMYK);
    if (kind == JpegKind::Ycck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // The progressive scan script is built from the components chosen above, so this call comes
    // after the colour space is settled.
    if (kind == JpegKind::Progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // Exif belongs in APP1. A marker can be written after the start of compression but before the
    // first row.
    if (!exif.empty()) jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    // Four bytes a pixel is the widest case; grey and RGB rows use the front part.
    Bytes row(static_cast<std::size_t>(image.width) * 4);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* p = image.at(0, y);
        for (int x = 0; x < image.width; ++x, p += 3) {
            auto* o = &row[static_cast<std::size_t>(x) * static_cast<std::size_t>(cinfo.input_components)];
            if (kind == JpegKind::Grey) {
                // Takes the red channel alone, so the source should already be grey if the result
                // is to be compared with it.
                o[0] = p[0];
            } else if (cmyk) {
                // Inverted inks, as Adobe writes them: no ink is 255.
                const int k = std::max({p[0], p[1], p[2]});
                // The brightest channel becomes k and the others are scaled against it. For 200,
                // 100, 50 this gives 255, 128, 64 with k = 200, and 128 * 200 / 255 leads back to
                // 100. Black has k = 0 and is handled apart to avoid dividing by zero.
                for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>(k == 0 ? 255 : 255 - (k - p[c]) * 255 / k);
                o[3] = static_cast<std::uint8_t>(k);
            } else {
                o[0] = p[0];
                o[1] = p[1];
                o[2] = p[2];
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Writes the given indices as the first frame; extra frames are filled with index 0, so a reader
// that shows a later frame gives itself away. A negative transparent index means none. The indices
// must hold width * height entries, as they are read without a check.
Bytes encodeGif(int width, int height, const Bytes& indices, const Bytes& palette, int transparent, bool interlaced,
                int extraFrames) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeToBytes, &error);
    if (!gif) throw std::runtime_error("EGifOpen failed");
    // giflib accepts colour tables whose size is a power of two. Five colours take 15 bytes, so
    // the count goes 2, 4, 8, and the three spare entries are filled with black.
    int colours = 2;
    while (colours * 3 < static_cast<int>(palette.size())) colours *= 2;
    ColorMapObject* map = GifMakeMapObject(colours, nullptr);
    for (int i = 0; i < colours; ++i) {
        const auto at = static_cast<std::size_t>(i) * 3;
        map->Colors[i] = at + 2 < palette.size() ? GifColorType{palette[at], palette[at + 1], palette[at + 2]}
                                                  : GifColorType{0, 0, 0};
    }
    // The graphics control blocks written below belong to GIF89a, so the version is set before the
    // header goes out.
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    for (int frame = 0; ok && frame <= extraFrames; ++frame) {
        GraphicsControlBlock control{};
        control.TransparentColor = transparent < 0 ? NO_TRANSPARENT_COLOR : transparent;
        GifByteType ext[4];
        const auto n = EGifGCBToExtension(&control, ext);
        // The control block applies to the image that follows it, so it must come before the image
        // description.
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) == GIF_OK;
        ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr) == GIF_OK;
        std::vector<GifPixelType> line(static_cast<std::size_t>(width));
        auto putRow = [&](int y) {
            for (int x = 0; x < width; ++x)
                line[static_cast<std::size_t>(x)] =
                    frame == 0 ? indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]
                               : 0;
            return EGifPutLine(gif, line.data(), width) == GIF_OK;
        };
        if (interlaced) {
            // giflib writes rows in the order it is given them, so the four passes are made here.
            // For a height of 10 the rows are 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
            static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kStart[pass]; ok && y < height; y += kStep[pass]) ok = putRow(y);
        } else {
            for (int y = 0; ok && y < height; ++y) ok = putRow(y);
        }
    }
    // giflib keeps its own copy of the colour table, so this one has to be freed here.
    GifFreeMapObject(map);
    // Closing comes first in the condition so that it happens, and frees the file object, even
    // when an earlier step failed.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) throw std::runtime_error("giflib failed");
    return out;
}

// Like encodeGif, but each frame brings its own place, size, delay and disposal. A negative loop
// count leaves the repeat block out, while 0 in that block means repeat forever.
Bytes encodeGifFrames(int width, int height, const Bytes& palette, const std::vector<GifFrame>& frames, int loops) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeToBytes, &error);
    if (!gif) throw std::runtime_error("EGifOpen failed");
    int colours = 2;
    while (colours * 3 < static_cast<int>(palette.size())) colours *= 2;
    ColorMapObject* map = GifMakeMapObject(colours, nullptr);
    for (int i = 0; i < colours; ++i) {
        const auto at = static_cast<std::size_t>(i) * 3;
        map->Colors[i] = at + 2 < palette.size() ? GifColorType{palette[at], palette[at + 1], palette[at + 2]}
                                                  : GifColorType{0, 0, 0};
    }
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    if (ok && loops >= 0) {
        static const GifByteType name[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        // A 1 marks the loop block and the count follows with its low byte first: 300 becomes 1,
        // 44, 1. The count has 16 bits, so it must not exceed 65535.
        const GifByteType repeat[] = {1, static_cast<GifByteType>(loops & 0xFF), static_cast<GifByteType>(loops >> 8)};
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif, sizeof name, name) == GIF_OK &&
             EGifPutExtensionBlock(gif, sizeof repeat, repeat) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    for (const GifFrame& frame : frames) {
        if (!ok) break;
        GraphicsControlBlock control{};
        control.DisposalMode = frame.disposal;
        // GIF counts delays in hundredths of a second.
        control.DelayTime = frame.delay;
        control.TransparentColor = frame.transparent < 0 ? NO_TRANSPARENT_COLOR : frame.transparent;
        GifByteType ext[4];
        const auto n = EGifGCBToExtension(&control, ext);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) == GIF_OK;
        ok = ok && EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, nullptr) == GIF_OK;
        auto putRow = [&](int y) {
            // The cast is needed because EGifPutLine takes a pointer to non-const. Rows are as
            // wide as the frame, not the whole picture.
            auto* row = const_cast<GifPixelType*>(frame.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width));
            return EGifPutLine(gif, row, frame.width) == GIF_OK;
        };
        if (frame.interlaced) {
            static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kStart[pass]; ok && y < frame.height; y += kStep[pass]) ok = putRow(y);
        } else {
            for (int y = 0; ok && y < frame.height; ++y) ok = putRow(y);
        }
    }
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) throw std::runtime_error("giflib failed");
    return out;
}

// Six levels a channel, 51 apart from 0 to 255, give 216 colours. Blue changes fastest, so a
// colour sits at 36r + 6g + b, and cubeIndices relies on this order.
Bytes cubePalette() {
    Bytes palette;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.insert(palette.end(), {static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51),
                                               static_cast<std::uint8_t>(b * 51)});
    return palette;
}

Bytes cubeIndices(const picture::RgbImage& image) {
    Bytes indices;
    indices.reserve(image.pixels.size() / 3);
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) {
        // Adding 25 rounds to the nearest level: 25 stays at 0, 26 goes to 1, 255 to 5. The pixel
        // 250, 230, 40 has levels 5, 5, 1 and so index 211.
        auto level = [&](std::size_t c) { return (image.pixels[i + c] + 25) / 51; };
        indices.push_back(static_cast<std::uint8_t>(level(0) * 36 + level(1) * 6 + level(2)));
    }
    return indices;
}

picture::RgbImage movingPicture(int side, int frame, int frames) {
    picture::RgbImage image(side, side);
    // A full run of frames moves the picture by exactly its width, so the last frame leads back
    // into the first. With side 100 and 4 frames the shifts are 0, 25, 50 and 75. The maximum
    // prevents a division by zero.
    const int shift = frame * side / std::max(frames, 1);
    // The centre wraps round at the right edge but the disc doesn't: with the centre at column 0,
    // half of it is cut off.
    const int cx = (side / 4 + shift) % side, cy = side / 2, radius = side / 5;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            std::uint8_t* p = image.at(x, y);
            const int u = (x + shift) % side;
            p[0] = static_cast<std::uint8_t>(255 * u / side);
            p[1] = static_cast<std::uint8_t>(255 * y / side);
            p[2] = static_cast<std::uint8_t>(200 - 150 * u / side);
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < radius * radius) p[0] = 250, p[1] = 230, p[2] = 40;
        }
    return image;
}

// Each frame covers the whole picture, has no transparent colour and stays in place until the next
// one is drawn over it, so any frame can be decoded without the ones before it.
Bytes movingGif(int side, int frames, int delay, int loops) {
    std::vector<GifFrame> all;
    for (int i = 0; i < frames; ++i)
        all.push_back(GifFrame{0, 0, side, side, cubeIndices(movingPicture(side, i, frames)), delay, 1, -1, false});
    return encodeGifFrames(side, side, cubePalette(), all, loops);
}

// Returns the encoder's own file when there is no Exif data, and otherwise rebuilds the container
// around it. The pixels are RGBA, 4 bytes each; the lossy form uses quality 95.
Bytes encodeWebp(int width, int height, const Bytes& rgba, bool lossless, const Bytes& exif) {
    std::uint8_t* data = nullptr;
    const std::size_t size = lossless ? WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &data)
                                      : WebPEncodeRGBA(rgba.data(), width, height, width * 4, 95, &data);
    if (size == 0) throw std::runtime_error("WebP encoding failed");
    Bytes simple(data, data + size);
    WebPFree(data);
    if (exif.empty()) return simple;
    // The extended format by hand: VP8X, the image chunk as the encoder made it, then EXIF.
    bool alpha = false;
    for (std::size_t i = 3; i < rgba.size(); i += 4) alpha = alpha || rgba[i] != 255;
    Bytes body{'W', 'E', 'B', 'P', 'V', 'P', '8', 'X'};
    // The VP8X content is 10 bytes: one of flags, three reserved, and three each for width and
    // height.
    putLe32(body, 10);
    // Flag 0x08 announces the EXIF chunk and 0x10 says that the picture has alpha.
    body.push_back(static_cast<std::uint8_t>(0x08 | (alpha ? 0x10 : 0)));
    body.insert(body.end(), 3, 0);
    // Sizes are stored less one, in 24 bits with the low byte first: a width of 800 is 799, or 1F
    // 03 00.
    for (int v : {width - 1, height - 1}) {
        body.push_back(static_cast<std::uint8_t>(v));
        body.push_back(static_cast<std::uint8_t>(v >> 8));
        body.push_back(static_cast<std::uint8_t>(v >> 16));
    }
    // Skips the encoder's RIFF mark, size and WEBP mark, 12 bytes in all, since the new container
    // has its own.
    body.insert(body.end(), simple.begin() + 12, simple.end());
    // Leaves out the 6-byte prefix, so the data passed in must start with it, as
    // exifWithOrientation makes it.
    const Bytes tiff(exif.begin() + 6, exif.end());  // WebP keeps the TIFF structure alone
    body.insert(body.end(), {'E', 'X', 'I', 'F'});
    putLe32(body, static_cast<std::uint32_t>(tiff.size()));
    body.insert(body.end(), tiff.begin(), tiff.end());
    // Chunks start at even offsets. The padding byte isn't counted in the chunk's size, but it is
    // in the RIFF size below.
    if (tiff.size() % 2) body.push_back(0);
    Bytes out{'R', 'I', 'F', 'F'};
    putLe32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes opaque(const picture::RgbImage& image) {
    Bytes out;
    out.reserve(image.pixels.size() / 3 * 4);
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) {
        out.insert(out.end(), image.pixels.begin() + static_cast<std::ptrdiff_t>(i),
                   image.pixels.begin() + static_cast<std::ptrdiff_t>(i) + 3);
        out.push_back(255);
    }
    return out;
}

// Red and green above, blue and white below. Four different corners tell every rotation and
// mirroring apart. With an odd size the middle column or row goes to the right or bottom: a width
// of 5 splits into 2 and 3.
picture::RgbImage quadrants(int width, int height) {
    picture::RgbImage image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.at(x, y);
            const bool right = x >= width / 2, bottom = y >= height / 2;
            p[0] = !bottom && !right ? 255 : bottom && right ? 255 : 0;
            p[1] = !bottom && right ? 255 : bottom && right ? 255 : 0;
            p[2] = bottom ? 255 : 0;
        }
    }
    return image;
}

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Streams fail silently by default. Writing to one that never opened sets the same state, so
    // this check covers a bad path too.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace tarvo::testing
