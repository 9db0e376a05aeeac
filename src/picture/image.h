#pragma once
// The one picture type: what the readers hand on, the code is drawn on and the writer saves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvo::picture {

/// 8-bit RGB pixels, rows top to bottom, three bytes a pixel, no row padding.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    RgbImage() = default;
    RgbImage(int w, int h, std::uint8_t fill = 255)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, fill) {}

    std::uint8_t* at(int x, int y) {
        return pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    }
    const std::uint8_t* at(int x, int y) const {
        return pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    }
};

/// Luminance (0.30 R + 0.59 G + 0.11 B, in whole numbers) of one RGB pixel.
inline int luminance(const std::uint8_t* rgb) { return (77 * rgb[0] + 150 * rgb[1] + 29 * rgb[2] + 128) >> 8; }

}  // namespace tarvo::picture

namespace tarvo::picture {

/// Takes a picture row by row, top to bottom, so that a large picture need never be held whole.
class RowSink {
public:
    virtual ~RowSink() = default;
    /// The picture's size, once, before any row.
    virtual void begin(int width, int height) = 0;
    /// Row y: width RGB pixels.
    virtual void row(int y, const std::uint8_t* rgb) = 0;
};

/// Keeps every row: the whole picture in memory.
class WholeImage final : public RowSink {
public:
    RgbImage image;
    void begin(int width, int height) override { image = RgbImage(width, height); }
    void row(int y, const std::uint8_t* rgb) override {
        std::copy(rgb, rgb + static_cast<std::size_t>(image.width) * 3, image.at(0, y));
    }
};

}  // namespace tarvo::picture
