#include "picture/png_io.h"

#include "picture/picture_io.h"
#include "picture/picture_readers.h"
#include "picture/utf8_path.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>

namespace tarvo::qrgen {

namespace {

// libpng reports errors by longjmp. The functions that call setjmp below hold no object with a
// destructor, so the jump never skips one; every buffer belongs to the caller.

// libpng's own handlers write to stderr; the user sees only our Chinese reason.
[[noreturn]] void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignoreWarning(png_structp, png_const_charp) {}

void readFromSource(png_structp png, png_bytep data, size_t length) {
    auto* source = static_cast<ByteSource*>(png_get_io_ptr(png));
    if (source->read(data, length) != length) png_error(png, "truncated");
}

void writeToStream(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::ostream*>(png_get_io_ptr(png));
    out->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
    if (!*out) png_error(png, "write failed");
}

void flushStream(png_structp png) { static_cast<std::ostream*>(png_get_io_ptr(png))->flush(); }

struct ReadHandles {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ReadHandles() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, ignoreWarning);
        if (png) info = png_create_info_struct(png);
    }
    ~ReadHandles() { png_destroy_read_struct(&png, &info, nullptr); }
    ReadHandles(const ReadHandles&) = delete;
    ReadHandles& operator=(const ReadHandles&) = delete;
};

struct WriteHandles {
    png_structp png = nullptr;
    png_infop info = nullptr;
    WriteHandles() {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, ignoreWarning);
        if (png) info = png_create_info_struct(png);
    }
    ~WriteHandles() { png_destroy_write_struct(&png, &info); }
    WriteHandles(const WriteHandles&) = delete;
    WriteHandles& operator=(const WriteHandles&) = delete;
};

struct Header {
    png_uint_32 width;
    png_uint_32 height;
    bool interlaced;
    size_t rowBytes;
    bool alpha;
};

// Text and unknown chunks kept at once, should any be kept: a file can repeat them cheaply.
constexpr png_uint_32 kMaxKeptChunks = 64;
// Side chunks that libpng reads whole into memory: zTXt and iCCP also unpack.
constexpr png_alloc_size_t kMaxSideChunkBytes = 4u * 1024 * 1024;

// Reads the header, up to the first image data, and nothing for the pixels yet.
bool readInfo(png_structp png, png_infop info, ByteSource* source, Header* header) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, source, readFromSource);
    // Width and height are checked by our own guard right after the header, in our own words,
    // before libpng makes any row buffer.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_malloc_max(png, static_cast<png_alloc_size_t>(std::min<std::uint64_t>(kMaxSideChunkBytes, source->size())));
    png_set_chunk_cache_max(png, kMaxKeptChunks);
    // Text, profiles, times and the rest change nothing here, and libpng would allocate a text
    // chunk's claimed length before reading it: every side chunk but tRNS is passed over unread,
    // so one claiming 2 GB ends at the end of the file.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static constexpr png_byte kTransparency[] = {'t', 'R', 'N', 'S', '\0'};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kTransparency, 1);
    png_read_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    return true;
}

// Sets the transforms that turn every kind of PNG into 8-bit RGB, or RGBA when it has
// transparency of any kind; this makes libpng's row buffers. Interlaced pictures come pass by
// pass, as sub-images.
bool startRows(png_structp png, png_infop info, Header* header) {
    if (setjmp(png_jmpbuf(png))) return false;
    const png_byte colorType = png_get_color_type(png, info);
    const png_byte bitDepth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    header->alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    png_read_update_info(png, info);
    header->rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool readRow(png_structp png, png_bytep row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_row(png, row, nullptr);
    return true;
}

bool readEnd(png_structp png) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_end(png, nullptr);
    return true;
}

bool writeAll(png_structp png, png_infop info, std::ostream* out, const RgbImage* image, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, writeToStream, flushStream);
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

std::string uniqueSuffix() {
    std::random_device device;
    std::mt19937_64 engine((static_cast<std::uint64_t>(device()) << 32) ^ device());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    auto v = engine();
    for (int i = 0; i < 12; ++i, v >>= 4) s += kHex[v & 15];
    return s;
}

}  // namespace

bool readPngPicture(ByteSource& source, RowSink& sink, const PictureRequest& request, std::string* error) {
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    const std::string& name = request.name;
    ReadHandles handles;
    if (!handles.png || !handles.info) return fail("无法读取图片（内存不足）：" + name);
    Header header{};
    if (!readInfo(handles.png, handles.info, &source, &header)) return fail("PNG图片已损坏，无法读取：" + name);
    // Before any row buffer: a 68-byte file can claim 2147483647×2147483647.
    if (!pictureSizeAllowed(header.width, header.height, error)) return false;
    if (!startRows(handles.png, handles.info, &header)) return fail("PNG图片已损坏，无法读取：" + name);
    const size_t channels = header.alpha ? 4 : 3;
    if (header.rowBytes != static_cast<size_t>(header.width) * channels) return fail("PNG图片格式无法识别：" + name);

    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height);
    std::vector<png_byte> row(header.rowBytes);
    std::vector<std::uint8_t> rgb(header.alpha ? static_cast<size_t>(width) * 3 : 0);
    auto asRgb = [&](size_t pixels) -> const std::uint8_t* {
        if (!header.alpha) return row.data();
        rgbaOverWhite(row.data(), rgb.data(), pixels);
        return rgb.data();
    };
    if (!header.interlaced) {
        // Row by row: a picture of any size costs one row here.
        sink.begin(width, height);
        for (int y = 0; y < height; ++y) {
            if (!readRow(handles.png, row.data())) return fail("PNG图片已损坏，无法读取：" + name);
            sink.row(y, asRgb(header.width));
        }
    } else {
        // Each pass is a sub-image spread over the whole picture: only the picture shrunk to
        // what is wanted is held.
        ShrinkCanvas canvas(width, height, shrinkFactor(header.width, header.height, request.wantedSide));
        for (int pass = 0; pass < 7; ++pass) {
            const png_uint_32 cols = PNG_PASS_COLS(header.width, pass);
            const png_uint_32 rows = PNG_PASS_ROWS(header.height, pass);
            if (cols == 0 || rows == 0) continue;
            for (png_uint_32 i = 0; i < rows; ++i) {
                if (!readRow(handles.png, row.data())) return fail("PNG图片已损坏，无法读取：" + name);
                canvas.add(static_cast<int>(PNG_ROW_FROM_PASS_ROW(i, pass)), static_cast<int>(PNG_PASS_START_COL(pass)),
                           1 << PNG_PASS_COL_SHIFT(pass), asRgb(cols), static_cast<int>(cols));
            }
        }
        canvas.deliver(sink);
    }
    // A broken tail after complete pixel data costs nothing the user can see.
    readEnd(handles.png);
    return true;
}

bool writePng(const std::filesystem::path& path, const RgbImage& image, std::string* error) {
    namespace fs = std::filesystem;
    const fs::path folder = path.parent_path();
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    const std::string where = folder.empty() ? std::string("当前目录") : shown(folder);
    std::error_code ec;
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder, ec)) return fail("无法创建输出文件夹：" + where);
    }
    // Same folder, so the rename never crosses file systems.
    fs::path temp = path;
    temp += fs::path("." + uniqueSuffix() + ".tmp");

    bool written = false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return fail("无法写入输出文件夹：" + where);
        WriteHandles handles;
        std::vector<png_bytep> rows(static_cast<size_t>(image.height));
        for (int y = 0; y < image.height; ++y) rows[static_cast<size_t>(y)] = const_cast<png_bytep>(image.at(0, y));
        written = handles.png && handles.info && writeAll(handles.png, handles.info, &out, &image, rows.data());
        out.close();
        written = written && !out.fail();
    }
    if (!written) {
        fs::remove(temp, ec);
        return fail("无法写入输出文件夹（磁盘已满或没有权限？）：" + where);
    }
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return fail("无法保存图片：" + shown(path));
    }
    return true;
}

}  // namespace tarvo::qrgen
