/*
 * Resamples a rectangle of a picture that streams in row by row, first across and then down. The
 * weights for both axes are worked out before the first row; each source row is then resampled to
 * the output width once and added, weighted, to the output rows that draw on it. An output row is
 * finished when its last source row arrives, so rows must come top to bottom, and the image is
 * taken after the last one.
 */
#include "picture/resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "picture/index.h"

namespace tarvo::picture {

namespace {

// Adding 0.5 before truncation rounds to nearest: 99.6 gives 100. The bounds catch float sums that
// drift slightly past 255.
std::uint8_t toByte(float v) {
    if (v <= 0.0f) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(v + 0.5f);
}

}  // namespace

// Shrinking 5 pixels to 2 gives f = 2.5 and weights 0.4, 0.4, 0.2, then 0.2, 0.4, 0.4; each set
// sums to 1, which keeps brightness unchanged.
RegionResampler::Taps RegionResampler::makeTaps(int srcLen, int dstLen) {
    Taps t;
    t.first.resize(at(dstLen));
    t.count.resize(at(dstLen));
    t.offset.resize(at(dstLen));
    const double f = static_cast<double>(srcLen) / dstLen;
    for (int i = 0; i < dstLen; ++i) {
        t.offset[at(i)] = static_cast<int>(t.weight.size());
        if (f > 1.0) {
            // Each output pixel averages the source span it covers, partial pixels by their share.
            const double a = i * f;
            // Rounding could push the end just past srcLen and add a tap beyond the last pixel.
            const double b = std::min((i + 1) * f, static_cast<double>(srcLen));
            const int j0 = static_cast<int>(a);
            t.first[at(i)] = j0;
            for (int j = j0; j < b; ++j)
                t.weight.push_back(static_cast<float>((std::min(b, j + 1.0) - std::max(a, static_cast<double>(j))) / f));
        } else {
            // Pixel centres are matched: from 2 pixels to 4, output 1 lands at 0.25 and blends
            // 0.75 with 0.25.
            const double c = std::clamp((i + 0.5) * f - 0.5, 0.0, srcLen - 1.0);
            const int j = std::min(static_cast<int>(c), srcLen - 1);
            const double frac = c - j;
            t.first[at(i)] = j;
            t.weight.push_back(static_cast<float>(1.0 - frac));
            if (j + 1 < srcLen) t.weight.push_back(static_cast<float>(frac));
        }
        t.count[at(i)] = static_cast<int>(t.weight.size()) - t.offset[at(i)];
    }
    return t;
}

RegionResampler::RegionResampler(int x0, int y0, int width, int height, int dstWidth, int dstHeight)
    : x0_(x0), y0_(y0), width_(std::max(width, 0)), height_(std::max(height, 0)), out_(dstWidth, dstHeight, 255) {
    if (width_ == 0 || height_ == 0 || dstWidth <= 0 || dstHeight <= 0) {
        // A zero height makes row() ignore whatever it is given.
        width_ = height_ = 0;
        return;
    }
    horizontal_ = makeTaps(width_, dstWidth);
    vertical_ = makeTaps(height_, dstHeight);
    feeds_.resize(at(height_));
    lastSource_.assign(at(dstHeight), -1);
    for (int i = 0; i < dstHeight; ++i) {
        for (int k = 0; k < vertical_.count[at(i)]; ++k) {
            const int j = vertical_.first[at(i)] + k;
            feeds_[at(j)].emplace_back(i, vertical_.weight[at(vertical_.offset[at(i)] + k)]);
            lastSource_[at(i)] = std::max(lastSource_[at(i)], j);
        }
    }
    open_.resize(at(dstHeight));
    line_.resize(at(dstWidth) * 3);
}

void RegionResampler::row(int y, const std::uint8_t* rgb) {
    const int j = y - y0_;
    if (j < 0 || j >= height_) return;
    const auto& targets = feeds_[at(j)];
    if (targets.empty()) return;

    // Rows come at the picture's full width, so the region's columns must lie inside them.
    const std::uint8_t* src = rgb + at(x0_) * 3;
    for (int i = 0; i < out_.width; ++i) {
        float r = 0, g = 0, b = 0;
        const std::uint8_t* p = src + at(horizontal_.first[at(i)]) * 3;
        const float* w = &horizontal_.weight[at(horizontal_.offset[at(i)])];
        for (int k = 0, n = horizontal_.count[at(i)]; k < n; ++k, p += 3) {
            r += w[k] * p[0];
            g += w[k] * p[1];
            b += w[k] * p[2];
        }
        float* d = &line_[at(i) * 3];
        d[0] = r;
        d[1] = g;
        d[2] = b;
    }
    for (const auto& [dstRow, w] : targets) {
        auto& sums = open_[at(dstRow)];
        if (sums.empty()) sums.assign(line_.size(), 0.0f);
        for (std::size_t k = 0; k < line_.size(); ++k) sums[k] += w * line_[k];
        if (lastSource_[at(dstRow)] == j) flush(dstRow);
    }
}

void RegionResampler::flush(int dstRow) {
    auto& sums = open_[at(dstRow)];
    std::uint8_t* o = out_.at(0, dstRow);
    for (std::size_t k = 0; k < sums.size(); ++k) o[k] = toByte(sums[k]);
    // Swapping releases the memory, which clear() would keep, so only unfinished rows hold sums.
    std::vector<float>().swap(sums);
}

RgbImage RegionResampler::finish() { return std::move(out_); }

}  // namespace tarvo::picture
