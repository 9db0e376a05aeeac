#pragma once
// The proof that an image scans: simulated captures of it, each read back by every decoder the
// program carries.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "picture/image.h"
#include "qrcode/verify/decoders.h"

namespace tarvo::qrcode::verify {

/// 8-bit grey pixels, rows top to bottom, no padding: what the readers take.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    GreyImage() = default;
    GreyImage(int w, int h, std::uint8_t fill = 255)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
};

/// Each pixel's luminance().
GreyImage toGrey(const picture::RgbImage& image);

/// Where a point of the generated image lands in a capture: a projective map, pixels to pixels
/// (pixel centres at .5).
struct Projection {
    double h[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    void apply(double x, double y, double* u, double* v) const;
};

/// The image as a camera might hand it to a reader, and where each point of the original went.
struct Captured {
    GreyImage image;
    Projection where;
};

/// One simulated capture. modulesAcross counts the quiet zone; the image is modulesAcross ×
/// modulePixels on a side.
struct Capture {
    const char* name;
    Captured (*take)(const GreyImage& image, int modulesAcross);
};

/// The battery's captures, those most likely to fail first. Fixed seeds: the same image always
/// gives the same captures.
const std::vector<Capture>& captures();

/// What the battery found: passed, or the first (capture, reader) pair that read something else.
struct BatteryOutcome {
    bool passed = false;
    int capture = -1;  // index into captures()
    int reader = -1;   // index into qrReaders()
    Captured failed;   // that capture, to see what went wrong
};

/// Walks every (capture, reader) pair in one loop and stops at the first that does not read back
/// exactly this text (UTF-8, as the reader shows it). readers are those qrReaders() gave; excused (capture × readers + reader,
/// may be null) marks pairs not asked.
BatteryOutcome runBattery(std::span<const Reader> readers, const GreyImage& image, int modulesAcross,
                          std::string_view bytes, const std::vector<bool>* excused = nullptr);

/// True when this one (capture, reader) pair reads back exactly this text.
bool readsInCapture(std::span<const Reader> readers, const GreyImage& image, int modulesAcross, std::string_view bytes,
                    int capture, int reader);

/// True when every reader finds a QR code in the image at full size showing exactly this text.
bool decodesTo(std::span<const Reader> readers, const picture::RgbImage& image, std::string_view bytes);

}  // namespace tarvo::qrcode::verify
