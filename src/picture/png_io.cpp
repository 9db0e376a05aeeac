// PNG through libpng: every colour type, bit depth and interlacing, as 8-bit RGB over white.
#include "picture/picture_io.h"
#include "picture/picture_readers.h"
#include "picture/png_quiet.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <optional>
#include <vector>

namespace tarvo::picture {

namespace {

// libpng reports errors by longjmp. The functions that call setjmp below hold no object with a
// destructor, so the jump never skips one; every buffer belongs to the caller.

void readFromSource(png_structp png, png_bytep data, size_t length) {
    auto* source = static_cast<ByteSource*>(png_get_io_ptr(png));
    if (source->read(data, length) != length) png_error(png, "truncated");
}

struct Header {
    png_uint_32 width;
    png_uint_32 height;
    bool interlaced;
};

/// The rows as the transforms deliver them.
struct RowFormat {
    size_t rowBytes;
    bool alpha;
};

// Text and unknown chunks kept at once, should any be kept: a file can repeat them cheaply.
constexpr png_uint_32 kMaxKeptChunks = 64;
// Side chunks that libpng reads whole into memory: zTXt and iCCP also unpack.
constexpr png_alloc_size_t kMaxSideChunkBytes = 4u * 1024 * 1024;

// Reads the header, up to the first image data, and nothing for the pixels yet.
std::optional<Header> readInfo(png_structp png, png_infop info, ByteSource* source) {
    if (setjmp(png_jmpbuf(png))) return std::nullopt;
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
    return Header{png_get_image_width(png, info), png_get_image_height(png, info),
                  png_get_interlace_type(png, info) != PNG_INTERLACE_NONE};
}

// Sets the transforms that turn every kind of PNG into 8-bit RGB, or RGBA when it has
// transparency of any kind; this makes libpng's row buffers. Interlaced pictures come pass by
// pass, as sub-images.
std::optional<RowFormat> startRows(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return std::nullopt;
    const png_byte colorType = png_get_color_type(png, info);
    const png_byte bitDepth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    png_read_update_info(png, info);
    return RowFormat{png_get_rowbytes(png, info), alpha};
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

}  // namespace

Result<void> readPngPicture(ByteSource& source, RowSink& sink, const PictureRequest& request) {
    const std::string& name = request.name;
    PngHandles<PngIo::Read> handles;
    if (!handles.png || !handles.info) return failure("无法读取图片（内存不足）：" + name);
    const std::optional<Header> read = readInfo(handles.png, handles.info, &source);
    if (!read) return failure("PNG图片已损坏，无法读取：" + name);
    const Header& header = *read;
    // Before any row buffer: a 68-byte file can claim 2147483647×2147483647.
    if (auto allowed = pictureSizeAllowed(header.width, header.height); !allowed) return allowed;
    const std::optional<RowFormat> started = startRows(handles.png, handles.info);
    if (!started) return failure("PNG图片已损坏，无法读取：" + name);
    const RowFormat& format = *started;
    const size_t channels = format.alpha ? 4 : 3;
    if (format.rowBytes != static_cast<size_t>(header.width) * channels) return failure("PNG图片格式无法识别：" + name);

    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height);
    std::vector<png_byte> row(format.rowBytes);
    std::vector<std::uint8_t> rgb(format.alpha ? static_cast<size_t>(width) * 3 : 0);
    auto asRgb = [&](size_t pixels) -> const std::uint8_t* {
        if (!format.alpha) return row.data();
        rgbaOverWhite(row.data(), rgb.data(), pixels);
        return rgb.data();
    };
    if (!header.interlaced) {
        // Row by row: a picture of any size costs one row here.
        sink.begin(width, height);
        for (int y = 0; y < height; ++y) {
            if (!readRow(handles.png, row.data())) return failure("PNG图片已损坏，无法读取：" + name);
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
                if (!readRow(handles.png, row.data())) return failure("PNG图片已损坏，无法读取：" + name);
                canvas.add(static_cast<int>(PNG_ROW_FROM_PASS_ROW(i, pass)), static_cast<int>(PNG_PASS_START_COL(pass)),
                           1 << PNG_PASS_COL_SHIFT(pass), asRgb(cols), static_cast<int>(cols));
            }
        }
        canvas.deliver(sink);
    }
    // A broken tail after complete pixel data costs nothing the user can see.
    readEnd(handles.png);
    return {};
}

}  // namespace tarvo::picture
