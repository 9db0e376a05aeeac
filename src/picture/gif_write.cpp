/*
 * Reduces RGB pictures to at most 256 colours and writes them as the frames of a GIF through
 * giflib. The writer needs begin once, then frame for each picture, then finish. giflib's output
 * comes back through writeToWriter into take, which gathers it in buffer_ until flush passes it to
 * the sink. The first refusal by the sink sets failed_, after which further bytes are turned away,
 * so that giflib's own calls start to fail.
 */
#include "picture/gif_write.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include <gif_lib.h>

namespace tarvo::picture {

namespace {

/// Bytes gathered before the sink is called: giflib writes a sub-block of at most 255 at a time.
constexpr std::size_t kBufferBytes = 64 * 1024;

// Returning fewer bytes than asked is how giflib learns of a failed write.
int writeToWriter(GifFileType* gif, const GifByteType* data, int length) {
    if (length <= 0) return 0;
    auto* writer = static_cast<GifWriter*>(gif->UserData);
    return writer->take(data, static_cast<std::size_t>(length)) ? length : 0;
}

GifFileType* asGif(void* gif) { return static_cast<GifFileType*>(gif); }

/// A colour map of palette's colours, grown to the power of two GIF asks for.
struct ColourMap {
    ColorMapObject* map = nullptr;
    explicit ColourMap(const std::vector<std::uint8_t>& palette) {
        const int colours = static_cast<int>(palette.size() / 3);
        // giflib accepts only powers of two as map sizes: 5 colours get a map of 8, with the last
        // three black.
        int size = 2;
        while (size < colours) size *= 2;
        map = GifMakeMapObject(size, nullptr);
        // map stays null when memory runs out; frame tests it before use.
        if (!map) return;
        for (int i = 0; i < size; ++i) {
            const std::size_t at = static_cast<std::size_t>(i) * 3;
            map->Colors[i] = i < colours ? GifColorType{palette[at], palette[at + 1], palette[at + 2]} : GifColorType{0, 0, 0};
        }
    }
    ~ColourMap() { GifFreeMapObject(map); }
    ColourMap(const ColourMap&) = delete;
    ColourMap& operator=(const ColourMap&) = delete;
};

}  // namespace

// Changes its argument as well: each pixel of image is replaced by the palette colour chosen for
// it, so the caller sees what the GIF will show.
Result<IndexedImage> quantise(RgbImage& image) {
    const std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    IndexedImage out;
    out.width = image.width;
    out.height = image.height;
    // GifQuantizeBuffer takes the three channels as separate planes, not as interleaved RGB.
    std::vector<GifByteType> red(pixels), green(pixels), blue(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        red[i] = image.pixels[i * 3];
        green[i] = image.pixels[i * 3 + 1];
        blue[i] = image.pixels[i * 3 + 2];
    }
    out.indices.resize(pixels);
    GifColorType colours[256]{};
    // Goes in as the number of colours wanted and comes back as the number actually used.
    int count = 256;
    if (GifQuantizeBuffer(static_cast<unsigned>(image.width), static_cast<unsigned>(image.height), &count, red.data(),
                          green.data(), blue.data(), out.indices.data(), colours) == GIF_ERROR)
        return failure("内存不足，无法生成GIF图片");
    count = std::clamp(count, 1, 256);
    out.palette.resize(static_cast<std::size_t>(count) * 3);
    for (int i = 0; i < count; ++i) {
        out.palette[static_cast<std::size_t>(i) * 3] = colours[i].Red;
        out.palette[static_cast<std::size_t>(i) * 3 + 1] = colours[i].Green;
        out.palette[static_cast<std::size_t>(i) * 3 + 2] = colours[i].Blue;
    }
    for (std::size_t i = 0; i < pixels; ++i) {
        // Holds each index within the palette, so that neither the copy below nor a later reader
        // of the indices can run past its end.
        const std::size_t at = static_cast<std::size_t>(std::min<int>(out.indices[i], count - 1)) * 3;
        out.indices[i] = static_cast<std::uint8_t>(at / 3);
        std::copy_n(out.palette.data() + at, 3, image.pixels.data() + i * 3);
    }
    return out;
}

GifWriter::GifWriter(ByteSink sink) : sink_(std::move(sink)) {}

GifWriter::~GifWriter() {
    int error = 0;
    // For a writer dropped without finish, which sets gif_ to null. Closing still calls take,
    // which works because the members live until this body has ended.
    if (gif_) EGifCloseFile(asGif(gif_), &error);
}

bool GifWriter::take(const std::uint8_t* bytes, std::size_t length) {
    if (failed_) return false;
    buffer_.append(reinterpret_cast<const char*>(bytes), length);
    // True while the buffer is below the limit; after that the answer is whether the sink accepted
    // it.
    return buffer_.size() < kBufferBytes || flush();
}

bool GifWriter::flush() {
    // Once set, failed_ is never cleared, and the sink is not called again. The buffer is emptied
    // in either case.
    if (!failed_ && !buffer_.empty()) failed_ = !sink_(buffer_);
    buffer_.clear();
    return !failed_;
}

Result<void> GifWriter::begin(int width, int height, std::optional<int> loops) {
    const std::string broken = "无法写入GIF图片";
    int error = 0;
    // giflib keeps this as its user data, so the writer must stay at the same address while the
    // file is open.
    GifFileType* gif = EGifOpen(this, writeToWriter, &error);
    if (!gif) return failure(broken);
    // Stored before the next steps can fail, so the destructor closes the file after an early
    // return.
    gif_ = gif;
    width_ = width;
    height_ = height;
    // Chooses GIF89a, the version that has the extensions written below.
    EGifSetGifVersion(gif, true);
    // No shared colour map is written, since each frame brings its own.
    if (EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_ERROR) return failure(broken);
    // Without a value no repeat block is written and viewers play the animation once; 0 makes them
    // repeat it forever.
    if (loops) {
        // The repeat count viewers read: NETSCAPE2.0, sub-block 1, little-endian count.
        static constexpr GifByteType kName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        const int count = std::clamp(*loops, 0, 0xFFFF);
        // 300 is 0x012C and becomes the bytes 1, 44, 1.
        const GifByteType repeat[] = {1, static_cast<GifByteType>(count & 0xFF), static_cast<GifByteType>(count >> 8)};
        if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif, sizeof kName, kName) == GIF_ERROR ||
            EGifPutExtensionBlock(gif, sizeof repeat, repeat) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR)
            return failure(broken);
    }
    return {};
}

Result<void> GifWriter::frame(const IndexedImage& frame, int delay) {
    const std::string broken = "无法写入GIF图片";
    GifFileType* gif = asGif(gif_);
    // Each frame must cover the whole canvas. This also fails when begin was not called.
    if (!gif || frame.width != width_ || frame.height != height_) return failure(broken);
    GraphicsControlBlock control{};
    // The frame can stay in place because the next one covers it completely, without transparent
    // pixels.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = std::clamp(delay, 0, 0xFFFF);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    // A control block applies to the image after it, so it must be written before the image
    // descriptor.
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR)
        return failure(broken);
    // Freed when this method returns; giflib makes its own copy in EGifPutImageDesc.
    const ColourMap map(frame.palette);
    if (!map.map) return failure("内存不足，无法生成GIF图片");
    if (EGifPutImageDesc(gif, 0, 0, width_, height_, false, map.map) == GIF_ERROR) return failure(broken);
    for (int y = 0; y < height_; ++y) {
        // EGifPutLine takes a non-const pointer, although the frame is const here.
        auto* row = const_cast<GifPixelType*>(frame.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_));
        if (EGifPutLine(gif, row, width_) == GIF_ERROR) return failure(broken);
    }
    return {};
}

Result<void> GifWriter::finish() {
    int error = 0;
    GifFileType* gif = asGif(gif_);
    // Cleared first, so the destructor does not close the same file a second time.
    gif_ = nullptr;
    const bool closed = gif && EGifCloseFile(gif, &error) == GIF_OK;
    // The flush has to follow the close, which still sends the last bytes through take. It stands
    // first in the test so that it runs even when closing failed.
    if (!flush() || !closed) return failure("无法写入GIF图片");
    return {};
}

}  // namespace tarvo::picture
