// WebP through libwebp: lossy, lossless and alpha, scaled down while decoding; the EXIF chunk
// of the extended format gives the orientation.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

#include <webp/decode.h>

#include "picture/exif_orientation.h"
#include "picture/picture_io.h"
#include "picture/picture_readers.h"

namespace tarvo::picture {

namespace {

// libwebp decodes from memory. A file this large is no picture anyone has.
constexpr std::uint64_t kMaxFileBytes = 512ull * 1024 * 1024;

// Walks the RIFF chunks after "RIFF size WEBP" for the EXIF one.
int orientationOf(std::span<const std::uint8_t> file) {
    std::size_t at = 12;
    while (at + 8 <= file.size()) {
        const std::uint32_t length = le32(&file[at + 4]);
        if (length > file.size() - at - 8) return 1;
        if (std::memcmp(&file[at], "EXIF", 4) == 0) return exifOrientation(file.subspan(at + 8, length));
        at += 8 + static_cast<std::size_t>(length) + (length & 1);
    }
    return 1;
}

struct Output {
    WebPDecoderConfig config;
    Output() { WebPInitDecoderConfig(&config); }
    ~Output() { WebPFreeDecBuffer(&config.output); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
};

}  // namespace

Result<void> readWebpPicture(ByteSource& source, RowSink& sink, const PictureRequest& request) {
    const std::string damaged = "WebP图片已损坏，无法读取：" + request.name;
    if (source.size() > kMaxFileBytes) return failure("图片文件太大，无法读取：" + request.name);
    std::vector<std::uint8_t> file(static_cast<std::size_t>(source.size()));
    if (source.read(file.data(), file.size()) != file.size()) return failure("无法读取图片：" + request.name);

    // The extended format names the canvas first; the library wants the image chunk too before
    // it tells the size, so the guard reads it here.
    if (file.size() >= 30 && std::memcmp(&file[12], "VP8X", 4) == 0) {
        const std::uint64_t w = 1 + (file[24] | file[25] << 8 | file[26] << 16);
        const std::uint64_t h = 1 + (file[27] | file[28] << 8 | file[29] << 16);
        if (auto allowed = pictureSizeAllowed(w, h); !allowed) return allowed;
    }
    Output out;
    WebPDecoderConfig& config = out.config;
    if (WebPGetFeatures(file.data(), file.size(), &config.input) != VP8_STATUS_OK) return failure(damaged);
    const auto& features = config.input;
    if (features.width <= 0 || features.height <= 0) return failure(damaged);
    if (auto allowed =
            pictureSizeAllowed(static_cast<std::uint64_t>(features.width), static_cast<std::uint64_t>(features.height));
        !allowed)
        return allowed;
    if (features.has_animation) return failure("暂不支持动画WebP图片，请先另存为JPG或PNG：" + request.name);
    // The lossless decoder holds the whole picture at four bytes a pixel, however small the output,
    // and a file of a few bytes can describe any size of flat picture. Past a free allowance the
    // pixels held must be paid for by the file: real lossless pictures take far more than a byte
    // per this many.
    constexpr std::uint64_t kMaxLosslessPixels = 100'000'000;
    constexpr std::uint64_t kFreeLosslessPixels = 12'000'000;
    constexpr std::uint64_t kLosslessPixelsPerFileByte = 64;
    const std::uint64_t pixels = static_cast<std::uint64_t>(features.width) * static_cast<std::uint64_t>(features.height);
    if (features.format == 2 && pixels > kMaxLosslessPixels)
        return failure("图片太大（" + std::to_string(features.width) + "×" + std::to_string(features.height) +
                    "）：无损WebP图片最多支持" + std::to_string(kMaxLosslessPixels / 10'000) + "万像素，请先缩小图片");
    // A lossy picture with alpha keeps its whole alpha plane, and a lossless-coded plane is decoded
    // at four bytes a pixel, scaling or not: it pays as the lossless picture does.
    const bool heldWhole = features.format == 2 || features.has_alpha;
    if (heldWhole && pixels > std::max(kFreeLosslessPixels, file.size() * kLosslessPixelsPerFileByte))
        return failure("内存不足，无法读取图片：" + request.name);

    const int factor = shrinkFactor(static_cast<std::uint64_t>(features.width),
                                    static_cast<std::uint64_t>(features.height), request.wantedSide);
    if (factor > 1) {
        config.options.use_scaling = 1;
        config.options.scaled_width = (features.width + factor - 1) / factor;
        config.options.scaled_height = (features.height + factor - 1) / factor;
    }
    // The decoder writes the whole (scaled) picture at once; past a free allowance that too must be
    // paid for by the file, so that a few bytes never claim a full-size buffer.
    constexpr std::uint64_t kFreeOutputBytes = 48ull * 1024 * 1024;
    constexpr std::uint64_t kOutputBytesPerFileByte = 256;
    const std::uint64_t outputBytes = static_cast<std::uint64_t>(factor > 1 ? config.options.scaled_width : features.width) *
                                      static_cast<std::uint64_t>(factor > 1 ? config.options.scaled_height : features.height) *
                                      (features.has_alpha ? 4 : 3);
    if (outputBytes > std::max(kFreeOutputBytes, file.size() * kOutputBytesPerFileByte))
        return failure("内存不足，无法读取图片：" + request.name);
    // Premultiplied, so that scaling mixes transparent pixels in by their weight.
    config.output.colorspace = features.has_alpha ? MODE_rgbA : MODE_RGB;
    if (WebPDecode(file.data(), file.size(), &config) != VP8_STATUS_OK) return failure(damaged);
    const int orientation = orientationOf(file);
    file = {};

    const WebPRGBABuffer& rgba = config.output.u.RGBA;
    const int width = config.output.width;
    const int height = config.output.height;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(width) * 3);
    OrientingSink upright(sink, orientation);
    upright.begin(width, height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = rgba.rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba.stride);
        if (features.has_alpha) {
            premultipliedOverWhite(in, line.data(), static_cast<std::size_t>(width));
            upright.row(y, line.data());
        } else {
            upright.row(y, in);
        }
    }
    upright.finish();
    return {};
}

}  // namespace tarvo::picture
