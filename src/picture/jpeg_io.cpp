// JPEG through libjpeg(-turbo): decoded straight at the smallest scale the caller allows, so a
// phone photo of any size costs a few megabytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <csetjmp>
#include <cstring>
#include <span>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "picture/exif_orientation.h"
#include "picture/picture_io.h"
#include "picture/picture_readers.h"

namespace tarvo::picture {

namespace {

// libjpeg reports errors by longjmp. The functions that call setjmp below hold no object with a
// destructor, so the jump never skips one; every buffer belongs to the caller.

// Progressive pictures keep every coefficient (3 to 6 bytes a pixel) until the last scan; past
// this the library refuses cleanly instead of taking the machine's memory.
constexpr long kMaxDecoderMemory = 512L * 1024 * 1024;
// Below this, the coefficients of a multi-scan picture are set aside whatever the file's size.
constexpr std::uint64_t kFreeCoefficientBytes = 48ull * 1024 * 1024;
// Past it, a real photo's file has at least one byte per this many coefficient bytes: a
// 48-megapixel progressive photo of a few megabytes keeps 144 MB of them. A tiny file that claims
// a huge progressive picture is refused before the library zeroes them.
constexpr std::uint64_t kCoefficientBytesPerFileByte = 128;
// A crafted file can hold thousands of tiny scans, each a pass over the whole picture.
constexpr int kMaxScans = 500;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void errorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
// The library's messages go to stderr by default; the user sees only our Chinese reason.
void quietMessage(j_common_ptr) {}

struct SourceManager {
    jpeg_source_mgr base;
    ByteSource* source;
    bool ended;  // the file ended before the picture did
    JOCTET buffer[64 * 1024];
};

void initSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    std::size_t got = src->source->read(src->buffer, sizeof src->buffer);
    if (got == 0) {
        // What is there is shown; the rest of the picture stays grey, as the library fills it.
        static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
        std::memcpy(src->buffer, kEnd, 2);
        got = 2;
        src->ended = true;
    }
    src->base.next_input_byte = src->buffer;
    src->base.bytes_in_buffer = got;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    while (count > static_cast<long>(src->base.bytes_in_buffer)) {
        count -= static_cast<long>(src->base.bytes_in_buffer);
        fillInputBuffer(cinfo);
        if (src->ended) return;
    }
    if (count > 0) {
        src->base.next_input_byte += count;
        src->base.bytes_in_buffer -= static_cast<std::size_t>(count);
    }
}

void termSource(j_decompress_ptr) {}

void limitScans(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->is_decompressor && d->input_scan_number > kMaxScans) cinfo->err->error_exit(cinfo);
}

struct Decoder {
    jpeg_decompress_struct cinfo{};
    ErrorManager error{};
    SourceManager source{};
    jpeg_progress_mgr progress{};
    bool created = false;
    Decoder() = default;
    ~Decoder() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
};

bool start(Decoder& d, ByteSource& source) {
    d.cinfo.err = jpeg_std_error(&d.error.base);
    d.error.base.error_exit = errorExit;
    d.error.base.output_message = quietMessage;
    if (setjmp(d.error.jump)) return false;
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    d.cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    d.source.base.init_source = initSource;
    d.source.base.fill_input_buffer = fillInputBuffer;
    d.source.base.skip_input_data = skipInputData;
    d.source.base.resync_to_restart = jpeg_resync_to_restart;
    d.source.base.term_source = termSource;
    d.source.source = &source;
    d.cinfo.src = &d.source.base;
    d.progress.progress_monitor = limitScans;
    d.cinfo.progress = &d.progress;
    jpeg_save_markers(&d.cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&d.cinfo, TRUE);
    return true;
}

bool startDecompress(Decoder& d, unsigned scaleNum) {
    if (setjmp(d.error.jump)) return false;
    d.cinfo.scale_num = scaleNum;
    d.cinfo.scale_denom = 8;
    // CMYK and YCCK (Adobe) come as CMYK and are turned into RGB here; everything else as RGB.
    const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
    d.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&d.cinfo);
    return true;
}

bool readLine(Decoder& d, JSAMPROW row) {
    if (setjmp(d.error.jump)) return false;
    return jpeg_read_scanlines(&d.cinfo, &row, 1) == 1;
}

int orientationOf(const jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
            return exifOrientation(std::span<const std::uint8_t>(m->data, m->data_length));
    }
    return 1;
}

// The smallest scale (in eighths) that keeps the shorter side at least wantedSide.
unsigned scaleFor(JDIMENSION width, JDIMENSION height, int wantedSide) {
    if (wantedSide <= 0) return 8;
    const std::uint64_t shorter = width < height ? width : height;
    for (unsigned num = 1; num < 8; ++num) {
        if ((shorter * num + 7) / 8 >= static_cast<std::uint64_t>(wantedSide)) return num;
    }
    return 8;
}

void cmykToRgb(const JSAMPLE* cmyk, std::uint8_t* rgb, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        // Adobe's files store the inks inverted, which is how nearly every CMYK JPEG comes.
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned v = inverted ? cmyk[c] : 255u - cmyk[c];
            rgb[c] = static_cast<std::uint8_t>((v * k + 127) / 255);
        }
    }
}

}  // namespace

Result<void> readJpegPicture(ByteSource& source, RowSink& sink, const PictureRequest& request) {
    Decoder d;
    if (!start(d, source)) return failure("JPG图片已损坏，无法读取：" + request.name);
    if (d.cinfo.image_width == 0 || d.cinfo.image_height == 0) return failure("JPG图片已损坏，无法读取：" + request.name);
    if (auto allowed = pictureSizeAllowed(d.cinfo.image_width, d.cinfo.image_height); !allowed) return allowed;
    if (jpeg_has_multiple_scans(&d.cinfo)) {
        std::uint64_t coefficientBytes = 0;
        for (int c = 0; c < d.cinfo.num_components; ++c)
            coefficientBytes += static_cast<std::uint64_t>(d.cinfo.comp_info[c].width_in_blocks) *
                                d.cinfo.comp_info[c].height_in_blocks * sizeof(JBLOCK);
        if (coefficientBytes > std::max(kFreeCoefficientBytes, source.size() * kCoefficientBytesPerFileByte))
            return failure("内存不足，无法读取图片：" + request.name);
    }
    const int orientation = orientationOf(d.cinfo);
    if (!startDecompress(d, scaleFor(d.cinfo.image_width, d.cinfo.image_height, request.wantedSide))) {
        if (d.error.base.msg_code == JERR_OUT_OF_MEMORY || d.error.base.msg_code == JERR_NO_BACKING_STORE)
            return failure("内存不足，无法读取图片：" + request.name);
        return failure("JPG图片已损坏，无法读取：" + request.name);
    }
    const JDIMENSION width = d.cinfo.output_width;
    const JDIMENSION height = d.cinfo.output_height;
    const bool cmyk = d.cinfo.out_color_space == JCS_CMYK;
    if (d.cinfo.output_components != (cmyk ? 4 : 3)) return failure("JPG图片格式无法识别：" + request.name);
    const bool inverted = d.cinfo.saw_Adobe_marker;

    std::vector<JSAMPLE> line(static_cast<std::size_t>(width) * static_cast<std::size_t>(d.cinfo.output_components));
    std::vector<std::uint8_t> rgb(cmyk ? static_cast<std::size_t>(width) * 3 : 0);
    // Turned pictures are held, at the reduced size, until the last row is in.
    OrientingSink upright(sink, orientation);
    upright.begin(static_cast<int>(width), static_cast<int>(height));
    for (JDIMENSION y = 0; y < height; ++y) {
        if (!readLine(d, line.data())) return failure("JPG图片已损坏，无法读取：" + request.name);
        if (cmyk) {
            cmykToRgb(line.data(), rgb.data(), width, inverted);
            upright.row(static_cast<int>(y), rgb.data());
        } else {
            upright.row(static_cast<int>(y), line.data());
        }
    }
    upright.finish();
    // The picture is complete; what follows it in the file does not matter.
    return {};
}

}  // namespace tarvo::picture
