// GIF through giflib: the first frame line by line, or every frame laid over the last;
// transparent pixels over white.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <gif_lib.h>

#include "picture/picture_io.h"
#include "picture/picture_readers.h"

namespace tarvo::picture {

namespace {

/// How much of a logical screen may lie outside the frame without the frame paying for it.
constexpr std::uint64_t kFreeGifScreenPixels = 16'000'000;

// giflib calls this whenever it needs bytes; UserData is the source passed to DGifOpen. A short
// count at the end of the data makes giflib report an error, which the callers turn into their
// damaged message.
int readFromSource(GifFileType* gif, GifByteType* buffer, int length) {
    if (length <= 0) return 0;
    return static_cast<int>(static_cast<ByteSource*>(gif->UserData)->read(buffer, static_cast<std::size_t>(length)));
}

// Owns one open decoder and closes it on every way out. DGifOpen already reads the file header, so
// gif is null for data that is not a GIF and has to be tested before use. The source must outlive
// the handle, and copying is barred because two copies would close the same decoder.
struct GifHandle {
    GifFileType* gif = nullptr;
    explicit GifHandle(ByteSource& source) {
        int error = 0;
        gif = DGifOpen(&source, readFromSource, &error);
    }
    ~GifHandle() {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
    GifHandle(const GifHandle&) = delete;
    GifHandle& operator=(const GifHandle&) = delete;
};

}  // namespace

// Decodes up to the end of the first frame and reads no further. A plain frame goes to the sink
// row by row, so an error there can come after rows were delivered; an interlaced one is gathered
// first and delivered only when complete.
Result<void> readGifPicture(ByteSource& source, RowSink& sink, const PictureRequest& request) {
    const std::string damaged = "GIF图片已损坏，无法读取：" + request.name;
    GifHandle handle(source);
    GifFileType* gif = handle.gif;
    if (!gif) return failure(damaged);

    // When several control blocks precede the frame, the last one that parses decides.
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return failure(damaged);
        if (record == TERMINATE_RECORD_TYPE) return failure("GIF图片里没有画面：" + request.name);
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return failure(damaged);
            // The graphics control block before the first frame names its transparent colour.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                // giflib hands over a sub-block with its length in block[0] and the data from
                // block + 1.
                GraphicsControlBlock control{};
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
            }
            // The sub-blocks have to be read to their end, where block becomes null, before the
            // next record type can be read.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return failure(damaged);
            }
            continue;
        }
        if (record == IMAGE_DESC_RECORD_TYPE) break;
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR) return failure(damaged);
    const GifImageDesc& frame = gif->Image;
    if (frame.Left < 0 || frame.Top < 0 || frame.Width <= 0 || frame.Height <= 0) return failure(damaged);
    // The canvas is the logical screen, grown when the frame reaches past it (as viewers do).
    // The screen and the frame's offset cost the file nothing, so a few bytes could claim 200
    // megapixels of white around one pixel: past a generous allowance the frame stands alone.
    long left = frame.Left, top = frame.Top;
    long canvasW = std::max<long>(gif->SWidth, left + frame.Width);
    long canvasH = std::max<long>(gif->SHeight, top + frame.Height);
    const std::uint64_t framePixels = static_cast<std::uint64_t>(frame.Width) * static_cast<std::uint64_t>(frame.Height);
    // A 1×1 frame on a 10000×10000 screen exceeds the larger of 4 and 16,000,000 pixels, so the
    // result is 1×1. A 4000×4000 screen is exactly at the allowance and is kept.
    if (static_cast<std::uint64_t>(canvasW) * static_cast<std::uint64_t>(canvasH) >
        std::max<std::uint64_t>(framePixels * 4, kFreeGifScreenPixels)) {
        // The offset goes together with the screen; otherwise the frame would be drawn outside the
        // reduced canvas.
        left = top = 0;
        canvasW = frame.Width;
        canvasH = frame.Height;
    }
    if (auto allowed = pictureSizeAllowed(static_cast<std::uint64_t>(canvasW), static_cast<std::uint64_t>(canvasH));
        !allowed)
        return allowed;
    // A frame's own colour map takes precedence over the one shared by the file.
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0) return failure(damaged);

    const int width = static_cast<int>(canvasW);
    const int height = static_cast<int>(canvasH);
    std::vector<GifPixelType> indices(static_cast<std::size_t>(frame.Width));
    // Outside the frame and where it is transparent the picture is white.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(width) * 3, 255);
    // Turns the decoded indices into RGB in the frame's part of line and returns the whole row.
    // The margins left and right are never written, so they keep their initial white.
    auto colour = [&]() {
        std::uint8_t* out = line.data() + static_cast<std::size_t>(left) * 3;
        for (int x = 0; x < frame.Width; ++x, out += 3) {
            const int i = indices[static_cast<std::size_t>(x)];
            if (i == transparent) {
                // White has to be written here because line is reused: the pixel would otherwise
                // show the colour of the row decoded before it.
                out[0] = out[1] = out[2] = 255;
            } else if (i < map->ColorCount) {
                out[0] = map->Colors[i].Red;
                out[1] = map->Colors[i].Green;
                out[2] = map->Colors[i].Blue;
            } else {
                // An index past the end of the colour map becomes black.
                out[0] = out[1] = out[2] = 0;
            }
        }
        return line.data();
    };
    const std::vector<std::uint8_t> white(static_cast<std::size_t>(width) * 3, 255);

    if (!frame.Interlace) {
        sink.begin(width, height);
        for (int y = 0; y < height; ++y) {
            // Only rows inside the frame take a line from the decoder. With top 3 and a frame
            // height of 4, rows 3 to 6 are decoded and the others are white.
            if (y < top || y >= top + frame.Height) {
                sink.row(y, white.data());
                continue;
            }
            if (DGifGetLine(gif, indices.data(), frame.Width) == GIF_ERROR) return failure(damaged);
            sink.row(y, colour());
        }
        return {};
    }
    // Interlaced rows come in four passes over the frame; only the shrunk picture is held.
    ShrinkCanvas canvas(width, height, shrinkFactor(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                                                    request.wantedSide));
    // The passes below visit only the frame's rows, so the rows above and below it are added here.
    for (int y = 0; y < height; ++y) {
        if (y < top || y >= top + frame.Height) canvas.add(y, 0, 1, white.data(), width);
    }
    // First row and step of each pass. A frame of 10 rows arrives as 0, 8, then 4, then 2, 6, then
    // 1, 3, 5, 7, 9, so each row comes exactly once.
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int r = kStart[pass]; r < frame.Height; r += kStep[pass]) {
            if (DGifGetLine(gif, indices.data(), frame.Width) == GIF_ERROR) return failure(damaged);
            canvas.add(static_cast<int>(top) + r, 0, 1, colour(), width);
        }
    }
    canvas.deliver(sink);
    return {};
}

namespace {

/// What a graphics control block says of the frame after it.
struct FrameControl {
    // These defaults hold for a frame that has no control block: nothing to undo, no delay and no
    // transparent colour.
    int disposal = DISPOSAL_UNSPECIFIED;
    // In hundredths of a second, the unit GIF stores.
    int delay = 0;
    int transparent = NO_TRANSPARENT_COLOR;
};

/// Reads one extension; a graphics control block fills control, a repeat block sets loops.
Result<void> readExtension(GifFileType* gif, FrameControl& control, std::optional<int>* loops,
                           const std::string& damaged) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return failure(damaged);
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock read{};
        // If the block does not parse, control keeps the values it had.
        if (DGifExtensionToGCB(block[0], block + 1, &read) == GIF_OK) {
            control.disposal = read.DisposalMode;
            control.delay = read.DelayTime;
            control.transparent = read.TransparentColor;
        }
    }
    // Decided before the loop, because block moves on to the data sub-blocks and the application's
    // name is then gone.
    const bool application = code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11 &&
                             (std::equal(block + 1, block + 12, "NETSCAPE2.0") || std::equal(block + 1, block + 12, "ANIMEXTS1.0"));
    while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return failure(damaged);
        // The sub-block holds the id 1 and a little-endian count: the bytes 1, 5, 0 give 5. A
        // count of 0 is kept as 0, which in GIF means repeating forever.
        if (application && loops && block && block[0] >= 3 && block[1] == 1) *loops = block[2] | block[3] << 8;
    }
    return {};
}

/// Skips a frame's compressed pixels without decoding them.
Result<void> skipPixels(GifFileType* gif, const std::string& damaged) {
    // Raw code blocks are fetched until block is null, which leaves the decoder at the next
    // record. This spares the counting pass the LZW work.
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return failure(damaged);
    while (block) {
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return failure(damaged);
    }
    return {};
}

/// The guards of every picture, and kMaxAnimationPixels.
Result<void> animationSizeAllowed(int width, int height) {
    // Widened first, so the product below is computed in 64 bits.
    const auto w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
    if (auto allowed = pictureSizeAllowed(w, h); !allowed) return allowed;
    if (w * h > kMaxAnimationPixels)
        return failure("GIF动画的画面太大（" + std::to_string(w) + "×" + std::to_string(h) + "）：最多支持" +
                       std::to_string(kMaxAnimationPixels / 10'000) + "万像素，请先缩小图片");
    return {};
}

// Plays an animation forward on one canvas that lives as long as the object. open must succeed
// first: it walks the whole file to count the frames and fix the canvas size, then starts a second
// decoder. Each next then undoes the previous frame if that frame asked for it, draws the new one
// over what remains and delivers the full canvas.
class GifFrames final : public PictureFrames {
public:
    GifFrames(std::unique_ptr<ByteSource> source, std::string name)
        : source_(std::move(source)), name_(std::move(name)), damaged_("GIF图片已损坏，无法读取：" + name_) {}

    /// Counts the frames and finds the repeat count, then opens the file again for the pixels.
    Result<void> open() {
        {
            // The enclosing scope closes the counting decoder before another one is opened on the
            // same source.
            if (!source_->seek(0)) return failure(damaged_);
            GifHandle handle(*source_);
            GifFileType* gif = handle.gif;
            if (!gif) return failure(damaged_);
            for (;;) {
                GifRecordType record = UNDEFINED_RECORD_TYPE;
                if (DGifGetRecordType(gif, &record) == GIF_ERROR) return failure(damaged_);
                if (record == TERMINATE_RECORD_TYPE) break;
                if (record == EXTENSION_RECORD_TYPE) {
                    FrameControl ignored;
                    // The repeat count is taken in this pass only; next passes a null pointer for
                    // it.
                    if (auto read = readExtension(gif, ignored, &loops_, damaged_); !read) return read;
                } else if (record == IMAGE_DESC_RECORD_TYPE) {
                    // Tested before the frame is counted, so exactly kMaxGifFrames frames are
                    // still accepted.
                    if (count_ == kMaxGifFrames)
                        return failure("GIF动画的帧数太多：最多支持" + std::to_string(kMaxGifFrames) + "帧：" + name_);
                    if (DGifGetImageDesc(gif) == GIF_ERROR) return failure(damaged_);
                    const GifImageDesc& frame = gif->Image;
                    if (frame.Left < 0 || frame.Top < 0 || frame.Width <= 0 || frame.Height <= 0) return failure(damaged_);
                    // Every frame is decoded whole, even where it reaches past the screen.
                    if (auto allowed = animationSizeAllowed(frame.Width, frame.Height); !allowed) return allowed;
                    if (count_ == 0) {
                        // The screen grows to hold the first frame, as viewers do; later frames are cut to it.
                        width_ = std::max(gif->SWidth, frame.Left + frame.Width);
                        height_ = std::max(gif->SHeight, frame.Top + frame.Height);
                    }
                    ++count_;
                    if (auto skipped = skipPixels(gif, damaged_); !skipped) return skipped;
                } else {
                    return failure(damaged_);
                }
            }
        }
        if (count_ == 0) return failure("GIF图片里没有画面：" + name_);
        // The canvas needs its own check: the screen may be far larger than the frames checked
        // above.
        if (auto allowed = animationSizeAllowed(width_, height_); !allowed) return allowed;
        if (!source_->seek(0)) return failure(damaged_);
        // The counting pass used up the stream, so decoding starts again with a fresh decoder at
        // byte 0.
        handle_ = std::make_unique<GifHandle>(*source_);
        if (!handle_->gif) return failure(damaged_);
        canvas_ = RgbImage(width_, height_, 255);
        return {};
    }

    int count() const override { return count_; }
    std::optional<int> loops() const override { return loops_; }

    // Returns the frame's delay. The sink is not touched until the frame has been decoded
    // completely, and a call after the last frame fails.
    Result<int> next(RowSink& sink) override {
        GifFileType* gif = handle_ ? handle_->gif : nullptr;
        if (!gif || read_ >= count_) return failure(damaged_);
        // Has to run before draw, which overwrites saved_ and last_ with the new frame's data.
        undoLast();
        // Fresh for each call, so one frame's delay or transparent colour does not carry over to
        // the next.
        FrameControl control;
        for (;;) {
            GifRecordType record = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif, &record) == GIF_ERROR) return failure(damaged_);
            if (record == EXTENSION_RECORD_TYPE) {
                if (auto read = readExtension(gif, control, nullptr, damaged_); !read) return failure(read.error());
                continue;
            }
            if (record == IMAGE_DESC_RECORD_TYPE) break;
            return failure(damaged_);  // the count said there is another frame
        }
        if (DGifGetImageDesc(gif) == GIF_ERROR) return failure(damaged_);
        if (auto drawn = draw(gif, control); !drawn) return failure(drawn.error());
        ++read_;
        sink.begin(width_, height_);
        // The whole canvas is delivered even when the frame changed only a small part of it.
        for (int y = 0; y < height_; ++y) sink.row(y, canvas_.at(0, y));
        return control.delay;
    }

private:
    /// What the last frame asks to happen to its area before the next frame is drawn.
    void undoLast() {
        // The area is cleared to white; the background colour named in the file is not used.
        if (lastDisposal_ == DISPOSE_BACKGROUND) {
            for (int y = last_.top; y < last_.top + last_.height; ++y)
                std::fill_n(canvas_.at(last_.left, y), static_cast<std::size_t>(last_.width) * 3, 255);
        } else if (lastDisposal_ == DISPOSE_PREVIOUS && !saved_.empty()) {
            // saved_ holds the area's rows packed together, without the rest of the canvas width
            // between them.
            const std::size_t row = static_cast<std::size_t>(last_.width) * 3;
            for (int y = 0; y < last_.height; ++y)
                std::copy_n(saved_.data() + static_cast<std::size_t>(y) * row, row, canvas_.at(last_.left, last_.top + y));
        }
        // Reset so that the same area is not undone again if the coming frame fails to draw.
        lastDisposal_ = DISPOSAL_UNSPECIFIED;
    }

    // Decodes the current frame onto the canvas, cut to the canvas edges. The area and its
    // disposal are noted for the next call of undoLast.
    Result<void> draw(GifFileType* gif, const FrameControl& control) {
        const GifImageDesc& frame = gif->Image;
        if (frame.Left < 0 || frame.Top < 0 || frame.Width <= 0 || frame.Height <= 0) return failure(damaged_);
        const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (!map || !map->Colors || map->ColorCount <= 0) return failure(damaged_);
        // The part of the frame on the canvas.
        Area area;
        // On a canvas 100 wide, a frame at 90 with width 30 keeps 10 columns. One at 120 gets left
        // 100 and width 0, so nothing of it is drawn.
        area.left = std::min(frame.Left, width_);
        area.top = std::min(frame.Top, height_);
        area.width = std::min(frame.Width, width_ - area.left);
        area.height = std::min(frame.Height, height_ - area.top);
        saved_.clear();
        // The copy must be taken before the first pixel is drawn, while the canvas still shows
        // what has to come back.
        if (control.disposal == DISPOSE_PREVIOUS) {
            const std::size_t row = static_cast<std::size_t>(area.width) * 3;
            saved_.resize(row * static_cast<std::size_t>(area.height));
            for (int y = 0; y < area.height; ++y)
                std::copy_n(canvas_.at(area.left, area.top + y), row, saved_.data() + static_cast<std::size_t>(y) * row);
        }
        // As wide as the frame, not the visible area, because giflib decodes full lines.
        std::vector<GifPixelType> indices(static_cast<std::size_t>(frame.Width));
        auto put = [&](int r) {
            const int y = frame.Top + r;
            // Rows below the canvas are decoded and then dropped; leaving them undecoded would put
            // the decoder out of step with the file.
            if (y >= height_) return;
            std::uint8_t* out = canvas_.at(area.left, y);
            for (int x = 0; x < area.width; ++x, out += 3) {
                const int i = indices[static_cast<std::size_t>(x)];
                if (i == control.transparent) continue;  // what lies below shows through
                if (i < map->ColorCount) {
                    out[0] = map->Colors[i].Red;
                    out[1] = map->Colors[i].Green;
                    out[2] = map->Colors[i].Blue;
                } else {
                    out[0] = out[1] = out[2] = 0;
                }
            }
        };
        if (!frame.Interlace) {
            for (int r = 0; r < frame.Height; ++r) {
                if (DGifGetLine(gif, indices.data(), frame.Width) == GIF_ERROR) return failure(damaged_);
                put(r);
            }
        } else {
            // The same four passes as in readGifPicture, drawn straight onto the canvas since its
            // rows can be written in any order.
            static constexpr int kStart[] = {0, 4, 2, 1};
            static constexpr int kStep[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass) {
                for (int r = kStart[pass]; r < frame.Height; r += kStep[pass]) {
                    if (DGifGetLine(gif, indices.data(), frame.Width) == GIF_ERROR) return failure(damaged_);
                    put(r);
                }
            }
        }
        // Reached only when the whole frame was decoded.
        last_ = area;
        lastDisposal_ = control.disposal;
        return {};
    }

    struct Area {
        int left = 0, top = 0, width = 0, height = 0;
    };

    std::unique_ptr<ByteSource> source_;
    std::string name_;
    // Built from name_ in the constructor, so it has to stay declared after it.
    std::string damaged_;
    // Declared after source_ and therefore destroyed first: the decoder holds a pointer to the
    // source.
    std::unique_ptr<GifHandle> handle_;
    // Frames found by open; read_ counts those already handed out by next.
    int count_ = 0;
    int read_ = 0;
    std::optional<int> loops_;
    int width_ = 0;
    int height_ = 0;
    RgbImage canvas_;
    Area last_;
    int lastDisposal_ = DISPOSAL_UNSPECIFIED;
    std::vector<std::uint8_t> saved_;  // the area under the last frame, when it is to be undone
};

}  // namespace

// Takes over the source. If open fails, the source is released together with the half-opened
// object.
Result<std::unique_ptr<PictureFrames>> openGifFrames(std::unique_ptr<ByteSource> source, const std::string& name) {
    auto frames = std::make_unique<GifFrames>(std::move(source), name);
    if (auto opened = frames->open(); !opened) return failure(opened.error());
    return std::unique_ptr<PictureFrames>(std::move(frames));
}

}  // namespace tarvo::picture
