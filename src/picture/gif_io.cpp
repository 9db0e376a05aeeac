// GIF through giflib: the first frame only, line by line, transparent pixels over white.
#include <algorithm>
#include <cstddef>
#include <vector>

#include <gif_lib.h>

#include "picture/picture_io.h"
#include "picture/picture_readers.h"

namespace tarvo::qrgen {

namespace {

/// How much of a logical screen may lie outside the frame without the frame paying for it.
constexpr std::uint64_t kFreeGifScreenPixels = 16'000'000;

int readFromSource(GifFileType* gif, GifByteType* buffer, int length) {
    if (length <= 0) return 0;
    return static_cast<int>(static_cast<ByteSource*>(gif->UserData)->read(buffer, static_cast<std::size_t>(length)));
}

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

Result<void> readGifPicture(ByteSource& source, RowSink& sink, const PictureRequest& request) {
    const std::string damaged = "GIF图片已损坏，无法读取：" + request.name;
    GifHandle handle(source);
    GifFileType* gif = handle.gif;
    if (!gif) return failure(damaged);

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
                GraphicsControlBlock control{};
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
            }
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
    if (static_cast<std::uint64_t>(canvasW) * static_cast<std::uint64_t>(canvasH) >
        std::max<std::uint64_t>(framePixels * 4, kFreeGifScreenPixels)) {
        left = top = 0;
        canvasW = frame.Width;
        canvasH = frame.Height;
    }
    if (auto allowed = pictureSizeAllowed(static_cast<std::uint64_t>(canvasW), static_cast<std::uint64_t>(canvasH));
        !allowed)
        return allowed;
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0) return failure(damaged);

    const int width = static_cast<int>(canvasW);
    const int height = static_cast<int>(canvasH);
    std::vector<GifPixelType> indices(static_cast<std::size_t>(frame.Width));
    // Outside the frame and where it is transparent the picture is white.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(width) * 3, 255);
    auto colour = [&]() {
        std::uint8_t* out = line.data() + static_cast<std::size_t>(left) * 3;
        for (int x = 0; x < frame.Width; ++x, out += 3) {
            const int i = indices[static_cast<std::size_t>(x)];
            if (i == transparent) {
                out[0] = out[1] = out[2] = 255;
            } else if (i < map->ColorCount) {
                out[0] = map->Colors[i].Red;
                out[1] = map->Colors[i].Green;
                out[2] = map->Colors[i].Blue;
            } else {
                out[0] = out[1] = out[2] = 0;
            }
        }
        return line.data();
    };
    const std::vector<std::uint8_t> white(static_cast<std::size_t>(width) * 3, 255);

    if (!frame.Interlace) {
        sink.begin(width, height);
        for (int y = 0; y < height; ++y) {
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
    for (int y = 0; y < height; ++y) {
        if (y < top || y >= top + frame.Height) canvas.add(y, 0, 1, white.data(), width);
    }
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

}  // namespace tarvo::qrgen
