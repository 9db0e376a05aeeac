#include "qrgen/qr_blend.h"

#include "qrgen/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace tarvo::qrgen {

namespace {

constexpr int kTargetSide = 640;

// Ladder from the look we want to the plain code; each step widens the squares and pulls the
// picture round them further towards the module's colour.
constexpr std::array<Strength, 6> kLadder{{
    {0.45, 255, 0},
    {0.55, 200, 70},
    {0.65, 160, 110},
    {0.75, 120, 150},
    {0.85, 80, 190},
    {1.0, 0, 255},
}};

int luminance(const std::uint8_t* p) { return (77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8; }

std::uint8_t clampByte(double v) {
    if (!(v > 0.0)) return 0;  // NaN too
    if (v >= 255.0) return 255;
    return static_cast<std::uint8_t>(std::lround(v));
}

void tone(RgbImage& image, const PictureTone& tone) {
    auto& px = image.pixels;
    if (!tone.colorized) {
        for (std::size_t i = 0; i + 2 < px.size(); i += 3) {
            const auto y = static_cast<std::uint8_t>(luminance(&px[i]));
            px[i] = px[i + 1] = px[i + 2] = y;
        }
    }
    if (tone.contrast != 1.0 && !px.empty()) {
        double sum = 0;
        for (std::size_t i = 0; i + 2 < px.size(); i += 3) sum += luminance(&px[i]);
        const double mean = sum / static_cast<double>(px.size() / 3);
        for (auto& v : px) v = clampByte(mean + (v - mean) * tone.contrast);
    }
    if (tone.brightness != 1.0) {
        for (auto& v : px) v = clampByte(v * tone.brightness);
    }
}

}  // namespace

int chooseModulePixels(int gridSize) {
    const int modules = gridSize + 2 * kQuietZone;
    return std::max(kMinModulePixels, (kTargetSide + modules - 1) / modules);
}

int centreSquarePixels(int modulePixels, double fraction) {
    const double want = fraction * modulePixels;
    int best = modulePixels;
    for (int c = modulePixels % 2 == 0 ? 2 : 1; c <= modulePixels; c += 2) {
        if (std::abs(c - want) < std::abs(best - want)) best = c;
    }
    return best;
}

BackdropBuilder::BackdropBuilder(int side, const PictureTone& tone) : side_(side), tone_(tone) {}

BackdropBuilder::~BackdropBuilder() = default;

void BackdropBuilder::begin(int width, int height) {
    const int crop = std::min(width, height);
    resampler_ = std::make_unique<RegionResampler>((width - crop) / 2, (height - crop) / 2, crop, crop, side_, side_);
}

void BackdropBuilder::row(int y, const std::uint8_t* rgb) {
    if (resampler_) resampler_->row(y, rgb);
}

RgbImage BackdropBuilder::finish() {
    if (!resampler_) return RgbImage(side_, side_, 255);
    RgbImage out = resampler_->finish();
    resampler_.reset();
    tone(out, tone_);
    return out;
}

RgbImage prepareBackdrop(const RgbImage& picture, int side, const PictureTone& toneWanted) {
    BackdropBuilder builder(side, toneWanted);
    builder.begin(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y) builder.row(y, picture.at(0, y));
    return builder.finish();
}

int strengthSteps() { return static_cast<int>(kLadder.size()); }

Strength strengthStep(int step) {
    return kLadder[static_cast<std::size_t>(std::clamp(step, 0, strengthSteps() - 1))];
}

RgbImage blend(const ModuleGrid& grid, const RgbImage& backdrop, int modulePixels, const Strength& strength) {
    const int m = modulePixels;
    const int n = grid.size();
    const int side = (n + 2 * kQuietZone) * m;
    RgbImage out(side, side, 255);
    const int centre = centreSquarePixels(m, strength.centreFraction);
    const int lo = (m - centre) / 2;
    const int hi = lo + centre;
    const bool picture = backdrop.width >= n * m && backdrop.height >= n * m;

    for (int my = 0; my < n; ++my) {
        for (int mx = 0; mx < n; ++mx) {
            const bool dark = grid.dark(mx, my);
            const bool solid = grid.function(mx, my) || centre >= m || !picture;
            const std::uint8_t ink = dark ? 0 : 255;
            for (int py = 0; py < m; ++py) {
                const int oy = (my + kQuietZone) * m + py;
                for (int px = 0; px < m; ++px) {
                    std::uint8_t* o = out.at((mx + kQuietZone) * m + px, oy);
                    if (solid || (py >= lo && py < hi && px >= lo && px < hi)) {
                        o[0] = o[1] = o[2] = ink;
                        continue;
                    }
                    const std::uint8_t* b = backdrop.at(mx * m + px, my * m + py);
                    const int y = luminance(b);
                    if (dark && y > strength.darkCeiling) {
                        // Darken, keeping the hue.
                        const double k = y > 0 ? static_cast<double>(strength.darkCeiling) / y : 0.0;
                        for (int c = 0; c < 3; ++c) o[c] = clampByte(b[c] * k);
                    } else if (!dark && y < strength.lightFloor) {
                        // Lighten towards white, keeping the hue.
                        const double k = static_cast<double>(255 - strength.lightFloor) / (255 - y);
                        for (int c = 0; c < 3; ++c) o[c] = clampByte(255 - (255 - b[c]) * k);
                    } else {
                        o[0] = b[0];
                        o[1] = b[1];
                        o[2] = b[2];
                    }
                }
            }
        }
    }
    return out;
}

}  // namespace tarvo::qrgen
