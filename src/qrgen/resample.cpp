/*
 * Scales a rectangle of an RGB image with two one-dimensional passes that use the same kind of
 * weight table. Each axis gets a list of source pixels and weights per destination pixel, and the
 * vertical list is then inverted so that source rows can be read once, top to bottom. A source row
 * is resized horizontally into a scratch row, which is added with its vertical weights to a float
 * buffer the size of the result. Rounding to bytes waits until the end, so the passes do not add
 * up rounding errors.
 */
#include "qrgen/resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace tarvo::qrgen {

namespace {

/// Which source pixels make up each destination pixel along one axis, and with what weight.
struct Taps {
    // The taps of pixel i sit at first[i] to first[i] + count[i] - 1 in both flat per-tap lists.
    std::vector<int> first;      // per destination pixel: index of its first tap
    std::vector<int> count;      // per destination pixel: number of taps
    std::vector<int> source;     // per tap: source pixel
    std::vector<float> weight;   // per tap
};

// Area averaging when shrinking (no aliasing from busy pictures), linear when enlarging.
Taps taps(int srcLen, int dstLen) {
    Taps t;
    t.first.resize(static_cast<std::size_t>(dstLen));
    t.count.resize(static_cast<std::size_t>(dstLen));
    const double f = static_cast<double>(srcLen) / dstLen;
    for (int i = 0; i < dstLen; ++i) {
        t.first[static_cast<std::size_t>(i)] = static_cast<int>(t.source.size());
        if (f > 1.0) {
            const double a = i * f;
            const double b = (i + 1) * f;
            // From 5 pixels to 2, f is 2.5: pixel 0 covers 0 to 2.5 and takes sources 0, 1 and 2
            // with weights 0.4, 0.4 and 0.2. The test against srcLen stops a rounded-up b from
            // reaching past the last pixel.
            for (int j = static_cast<int>(a); j < srcLen && j < b; ++j) {
                const double overlap = std::min(b, j + 1.0) - std::max(a, static_cast<double>(j));
                if (overlap <= 0) continue;
                t.source.push_back(j);
                t.weight.push_back(static_cast<float>(overlap / f));
            }
        } else {
            // Lines up pixel centres. From 2 pixels to 4, i = 1 gives 0.25, so source 0 weighs
            // 0.75 and source 1 weighs 0.25; i = 0 gives -0.25 and is clamped to the edge pixel.
            const double c = std::clamp((i + 0.5) * f - 0.5, 0.0, srcLen - 1.0);
            const int j = static_cast<int>(c);
            const double frac = c - j;
            t.source.push_back(j);
            t.weight.push_back(static_cast<float>(1.0 - frac));
            if (j + 1 < srcLen && frac > 0) {
                t.source.push_back(j + 1);
                t.weight.push_back(static_cast<float>(frac));
            }
        }
        t.count[static_cast<std::size_t>(i)] = static_cast<int>(t.source.size()) - t.first[static_cast<std::size_t>(i)];
    }
    return t;
}

std::uint8_t toByte(float v) {
    if (v <= 0.0f) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(std::lround(v));
}

}  // namespace

RgbImage resampleRegion(const RgbImage& source, int x0, int y0, int width, int height, int dstWidth, int dstHeight) {
    RgbImage out(dstWidth, dstHeight, 255);
    // Must come before taps(), which divides by the destination length and clamps to srcLen - 1.
    if (width <= 0 || height <= 0 || dstWidth <= 0 || dstHeight <= 0) return out;
    const Taps horizontal = taps(width, dstWidth);
    const Taps vertical = taps(height, dstHeight);

    // Turn the vertical taps round: for each source row, the output rows it feeds.
    std::vector<std::vector<std::pair<int, float>>> feeds(static_cast<std::size_t>(height));
    for (int i = 0; i < dstHeight; ++i) {
        const auto first = static_cast<std::size_t>(vertical.first[static_cast<std::size_t>(i)]);
        for (int k = 0; k < vertical.count[static_cast<std::size_t>(i)]; ++k)
            feeds[static_cast<std::size_t>(vertical.source[first + static_cast<std::size_t>(k)])].emplace_back(
                i, vertical.weight[first + static_cast<std::size_t>(k)]);
    }

    std::vector<float> acc(static_cast<std::size_t>(dstWidth) * static_cast<std::size_t>(dstHeight) * 3, 0.0f);
    std::vector<float> row(static_cast<std::size_t>(dstWidth) * 3);
    for (int sy = 0; sy < height; ++sy) {
        const auto& targets = feeds[static_cast<std::size_t>(sy)];
        if (targets.empty()) continue;
        const std::uint8_t* src = source.at(x0, y0 + sy);
        for (int i = 0; i < dstWidth; ++i) {
            float r = 0, g = 0, b = 0;
            const auto first = static_cast<std::size_t>(horizontal.first[static_cast<std::size_t>(i)]);
            const int n = horizontal.count[static_cast<std::size_t>(i)];
            for (int k = 0; k < n; ++k) {
                const std::uint8_t* p =
                    src + static_cast<std::size_t>(horizontal.source[first + static_cast<std::size_t>(k)]) * 3;
                const float w = horizontal.weight[first + static_cast<std::size_t>(k)];
                r += w * p[0];
                g += w * p[1];
                b += w * p[2];
            }
            float* dst = &row[static_cast<std::size_t>(i) * 3];
            dst[0] = r;
            dst[1] = g;
            dst[2] = b;
        }
        // The horizontal work is done once per source row, however many output rows share it.
        for (const auto& [dy, w] : targets) {
            float* dst = &acc[static_cast<std::size_t>(dy) * static_cast<std::size_t>(dstWidth) * 3];
            for (std::size_t k = 0; k < row.size(); ++k) dst[k] += w * row[k];
        }
    }
    // Relies on out.pixels being packed as three bytes per pixel in the same row order as acc.
    for (std::size_t k = 0; k < acc.size(); ++k) out.pixels[k] = toByte(acc[k]);
    return out;
}

}  // namespace tarvo::qrgen
