/*
 * Reads PNG files into 8-bit RGB rows handed to a sink, and writes RGB images back out as PNG.
 * Reading checks the signature, then the header and picture size, and only then starts the sink.
 * Pixel rows follow one at a time, or after the whole image is assembled if it is interlaced. The
 * libpng calls that may fail sit in small helpers returning false, which the public functions turn
 * into messages. Writing fills a temporary file beside the target and renames it into place once
 * it is complete.
 */
#include "qrgen/png_io.h"

#include <png.h>
#include <zlib.h>

#include <array>
#include <csetjmp>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>

namespace tarvo::qrgen {

namespace {

// libpng reports errors by longjmp. The functions that call setjmp below hold no object with a
// destructor, so the jump never skips one; every buffer belongs to the caller.

void ignoreWarning(png_structp, png_const_charp) {}

void readFromStream(png_structp png, png_bytep data, size_t length) {
    auto* in = static_cast<std::istream*>(png_get_io_ptr(png));
    in->read(reinterpret_cast<char*>(data), static_cast<std::streamsize>(length));
    // png_error does not return: it jumps to the setjmp of whichever helper is running, which then
    // returns false.
    if (static_cast<size_t>(in->gcount()) != length) png_error(png, "truncated");
}

void writeToStream(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::ostream*>(png_get_io_ptr(png));
    out->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
    // This catches only what the stream has noticed so far; buffered bytes can still fail later,
    // at close.
    if (!*out) png_error(png, "write failed");
}

void flushStream(png_structp png) { static_cast<std::ostream*>(png_get_io_ptr(png))->flush(); }

// Owns the pair of libpng structs for one read. The error handler is left null, so libpng uses its
// default, which jumps through png_jmpbuf.
struct ReadHandles {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ReadHandles() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignoreWarning);
        if (png) info = png_create_info_struct(png);
    }
    // Null pointers are accepted here, so a half-built pair is released too.
    ~ReadHandles() { png_destroy_read_struct(&png, &info, nullptr); }
    ReadHandles(const ReadHandles&) = delete;
    ReadHandles& operator=(const ReadHandles&) = delete;
};

struct WriteHandles {
    png_structp png = nullptr;
    png_infop info = nullptr;
    WriteHandles() {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignoreWarning);
        if (png) info = png_create_info_struct(png);
    }
    ~WriteHandles() { png_destroy_write_struct(&png, &info); }
    // A copy would free the same structs twice.
    WriteHandles(const WriteHandles&) = delete;
    WriteHandles& operator=(const WriteHandles&) = delete;
};

struct Header {
    png_uint_32 width;
    png_uint_32 height;
    int passes;
    // Bytes in a row after the transforms, not as stored in the file.
    size_t rowBytes;
    bool alpha;
};

// Reads the header and sets the transforms that turn every kind of PNG into 8-bit RGB, or RGBA
// when it has transparency of any kind.
bool readHeader(png_structp png, png_infop info, std::istream* in, Header* header) {
    // Each helper sets its own jump target, because jumping into a function that has already
    // returned is undefined.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, in, readFromStream);
    // The caller has already consumed the eight signature bytes; without this libpng would look
    // for them again.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    const png_byte colorType = png_get_color_type(png, info);
    const png_byte bitDepth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    // Scales 16-bit samples to 8 bits with rounding instead of dropping the low byte.
    if (bitDepth == 16) png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // A palette, grey or RGB image without an alpha channel still gains one when it carries a tRNS
    // chunk.
    header->alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // Gives 1 for a plain image and 7 for an interlaced one.
    header->passes = png_set_interlace_handling(png);
    // Must follow all the transforms above, or the row size read next would describe the
    // untransformed pixels.
    png_read_update_info(png, info);
    header->rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool readRows(png_structp png, png_bytepp rows, png_uint_32 count) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_rows(png, rows, nullptr, count);
    return true;
}

bool readEnd(png_structp png) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_end(png, nullptr);
    return true;
}

// Blends onto a white background; adding 127 rounds the division to nearest. Black at alpha 128
// gives (0 + 255 × 127 + 127) / 255 = 127, and alpha 0 gives 255 whatever the colour.
void overWhite(const png_byte* rgba, std::uint8_t* rgb, png_uint_32 width) {
    for (png_uint_32 x = 0; x < width; ++x, rgba += 4, rgb += 3) {
        const unsigned a = rgba[3];
        for (int c = 0; c < 3; ++c) rgb[c] = static_cast<std::uint8_t>((rgba[c] * a + 255 * (255 - a) + 127) / 255);
    }
}

bool writeAll(png_structp png, png_infop info, std::ostream* out, const RgbImage* image, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, writeToStream, flushStream);
    // libpng rejects a zero width or height here, so an empty image ends as a failed write.
    png_set_IHDR(png, info, static_cast<png_uint_32>(image->width), static_cast<png_uint_32>(image->height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Runs of one colour make most of the image. Run-length matching with the cheap filters is
    // about five times faster than zlib's default search, for files only a few per cent larger.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    png_write_rows(png, rows, static_cast<png_uint_32>(image->height));
    png_write_end(png, info);
    return true;
}

std::string shown(const std::filesystem::path& path) {
    // u8string gives UTF-8 whatever the platform's own path encoding; its characters are copied
    // into a plain string for the messages.
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string uniqueSuffix() {
    std::random_device device;
    std::mt19937_64 engine((static_cast<std::uint64_t>(device()) << 32) ^ device());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    auto v = engine();
    // Takes the low 48 bits of one draw, four bits to a digit.
    for (int i = 0; i < 12; ++i, v >>= 4) s += kHex[v & 15];
    return s;
}

}  // namespace

std::filesystem::path pathFromUtf8(const std::string& text) {
    // Going through u8string makes the path read the text as UTF-8; a plain string would be taken
    // in the native encoding, on Windows a code page.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Calls sink.begin once, then sink.row from top to bottom. A damaged file can fail midway, when
// the sink already holds some rows, so its content counts only if this returns true. The row
// pointer refers to a buffer that may be reused for the next row. error may be null.
bool readPngRows(const std::filesystem::path& path, RowSink& sink, std::string* error) {
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    const std::string name = shown(path);
    if (path.empty()) return fail("没有输入图片路径");
    std::error_code ec;
    // The overload with an error code reports trouble without throwing.
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return fail("找不到图片：" + name);
    if (std::filesystem::is_directory(status)) return fail("无法读取图片（这是一个文件夹）：" + name);

    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("无法读取图片：" + name);
    std::array<png_byte, 8> signature{};
    in.read(reinterpret_cast<char*>(signature.data()), signature.size());
    // A file shorter than eight bytes is refused here as well.
    if (in.gcount() != static_cast<std::streamsize>(signature.size()) || png_sig_cmp(signature.data(), 0, signature.size()) != 0)
        return fail("不是PNG格式的图片：" + name);

    ReadHandles handles;
    if (!handles.png || !handles.info) return fail("无法读取图片（内存不足）：" + name);
    Header header{};
    if (!readHeader(handles.png, handles.info, &in, &header)) return fail("PNG图片已损坏，无法读取：" + name);
    // Multiplied in 64 bits: 100,000 × 100,000 would already wrap in 32. The check comes before
    // the sink starts and before any row buffer is allocated.
    const std::uint64_t pixels = static_cast<std::uint64_t>(header.width) * header.height;
    if (pixels > kMaxPicturePixels)
        return fail("图片太大（" + std::to_string(header.width) + "×" + std::to_string(header.height) +
                    "）：最多支持" + std::to_string(kMaxPicturePixels / 10'000) + "万像素，请先缩小图片");
    const size_t channels = header.alpha ? 4 : 3;
    // The code below steps by three or four bytes a pixel, so any other layout must stop here.
    if (header.rowBytes != static_cast<size_t>(header.width) * channels) return fail("PNG图片格式无法识别：" + name);

    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height);
    sink.begin(width, height);
    // Needed only for blending; opaque rows go to the sink straight from libpng's output.
    std::vector<std::uint8_t> rgb(header.alpha ? static_cast<size_t>(width) * 3 : 0);
    auto deliver = [&](int y, const png_byte* row) {
        if (header.alpha) {
            overWhite(row, rgb.data(), header.width);
            sink.row(y, rgb.data());
        } else {
            sink.row(y, row);
        }
    };
    if (header.passes == 1) {
        // Row by row: a picture of any size costs one row here.
        std::vector<png_byte> row(header.rowBytes);
        png_bytep rowPointer = row.data();
        for (int y = 0; y < height; ++y) {
            // The jump ends inside readRows, so the buffers here are released by an ordinary
            // return.
            if (!readRows(handles.png, &rowPointer, 1)) return fail("PNG图片已损坏，无法读取：" + name);
            deliver(y, row.data());
        }
    } else {
        // Interlaced rows are filled in over several passes, so the whole image is needed.
        std::vector<png_byte> all(header.rowBytes * header.height);
        std::vector<png_bytep> rows(header.height);
        for (png_uint_32 y = 0; y < header.height; ++y) rows[y] = all.data() + header.rowBytes * y;
        // Every pass must get the same row buffers, since it adds its pixels to those left by
        // earlier passes.
        for (int pass = 0; pass < header.passes; ++pass) {
            if (!readRows(handles.png, rows.data(), header.height)) return fail("PNG图片已损坏，无法读取：" + name);
        }
        for (int y = 0; y < height; ++y) deliver(y, rows[static_cast<size_t>(y)]);
    }
    // A broken tail after complete pixel data costs nothing the user can see.
    readEnd(handles.png);
    return true;
}

bool readPng(const std::filesystem::path& path, RgbImage* image, std::string* error) {
    WholeImage whole;
    // On failure the caller's image is left as it was.
    if (!readPngRows(path, whole, error)) return false;
    *image = std::move(whole.image);
    return true;
}

// Creates missing folders and replaces an existing file at path. If writing fails, the old file
// stays untouched, since only the temporary one was opened.
bool writePng(const std::filesystem::path& path, const RgbImage& image, std::string* error) {
    namespace fs = std::filesystem;
    const fs::path folder = path.parent_path();
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    const std::string where = folder.empty() ? std::string("当前目录") : shown(folder);
    std::error_code ec;
    // A bare file name has no parent path, and there is no folder to create.
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder, ec)) return fail("无法创建输出文件夹：" + where);
    }
    // Same folder, so the rename never crosses file systems.
    fs::path temp = path;
    // For a.png this gives a name like a.png.0123456789ab.tmp, so two writers of the same target
    // do not share a temporary file.
    temp += fs::path("." + uniqueSuffix() + ".tmp");

    bool written = false;
    {
        // The inner scope ends the stream before the rename, as Windows may refuse to rename an
        // open file.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return fail("无法写入输出文件夹：" + where);
        WriteHandles handles;
        std::vector<png_bytep> rows(static_cast<size_t>(image.height));
        // libpng's signature wants non-const rows, though writing only reads them.
        for (int y = 0; y < image.height; ++y) rows[static_cast<size_t>(y)] = const_cast<png_bytep>(image.at(0, y));
        written = handles.png && handles.info && writeAll(handles.png, handles.info, &out, &image, rows.data());
        // Closing flushes the last buffered bytes, so a full disk may show only now; fail() has to
        // be asked afterwards.
        out.close();
        written = written && !out.fail();
    }
    if (!written) {
        fs::remove(temp, ec);
        return fail("无法写入输出文件夹（磁盘已满或没有权限？）：" + where);
    }
    fs::rename(temp, path, ec);
    if (ec) {
        // This overwrites ec, which is no longer needed.
        fs::remove(temp, ec);
        return fail("无法保存图片：" + shown(path));
    }
    return true;
}

}  // namespace tarvo::qrgen
