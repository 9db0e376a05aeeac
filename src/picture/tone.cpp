#include "picture/tone.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace tarvo::picture {

namespace {

std::uint8_t toneStep(double v) {
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<std::uint8_t>(std::floor(v + 0.5));
}

}  // namespace

bool toneFactorInRange(double factor) { return factor >= kLeastToneFactor && factor <= kMostToneFactor; }

void adjustTone(RgbImage& picture, const PictureTone& tone) {
    const bool contrast = tone.contrast != 1.0;
    const bool brightness = tone.brightness != 1.0;
    if (!contrast && !brightness && !tone.grey) return;
    const std::size_t pixels = picture.pixels.size() / 3;
    if (pixels == 0) return;

    // One table for both steps: every channel value goes through the same two editor steps, so
    // a value's result is worked out once, in doubles the same on every platform.
    std::array<std::uint8_t, 256> table{};
    double mean = 0;
    if (contrast) {
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < pixels; ++i) sum += static_cast<std::uint64_t>(luminance(&picture.pixels[i * 3]));
        // Whole steps of grey, as an editor's histogram gives it.
        mean = std::floor(static_cast<double>(sum) / static_cast<double>(pixels) + 0.5);
    }
    for (int v = 0; v < 256; ++v) {
        std::uint8_t out = static_cast<std::uint8_t>(v);
        if (contrast) out = toneStep(mean + (out - mean) * tone.contrast);
        if (brightness) out = toneStep(out * tone.brightness);
        table[static_cast<std::size_t>(v)] = out;
    }
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t* p = &picture.pixels[i * 3];
        p[0] = table[p[0]];
        p[1] = table[p[1]];
        p[2] = table[p[2]];
        if (tone.grey) p[0] = p[1] = p[2] = static_cast<std::uint8_t>(luminance(p));
    }
}

}  // namespace tarvo::picture
