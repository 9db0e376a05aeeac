#include "qrgen/qr_blend.h"

#include "qrgen/qr_check.h"
#include "qrgen/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace tarvo::qrgen {

namespace {

constexpr int kTargetSide = 640;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

/// Rounds a few times over the modules: each pass sees its neighbours' changes from the last.
constexpr int kPasses = 3;
/// Modules each side of a module that make its local threshold (a reader's window is a few wide).
constexpr int kThresholdReach = 2;
/// Lightness steps added to every margin for the rounding of colours.
constexpr int kRounding = 2;
/// Width of the camera's blur, as part of a module: a small or out-of-focus capture.
constexpr double kSampleSigma = 0.4;

/// e^x for x ≤ 0 from basic operations only (IEEE makes them alike everywhere): halve until
/// small, a Taylor series, square back.
double basicExp(double x) {
    int halvings = 0;
    while (x < -0.125 && halvings < 60) {
        x /= 2;
        ++halvings;
    }
    double term = 1.0, sum = 1.0;
    for (int k = 1; k <= 12; ++k) {
        term = term * x / k;
        sum += term;
    }
    while (halvings-- > 0) sum *= sum;
    return sum;
}

/// Whole-number Gaussian weights round a module's centre over the module and one module each
/// side, and the module's own pixels from the centre out.
struct Sampler {
    int span;
    std::vector<int> weight;  // span × span
    std::int64_t total = 0;
    std::vector<int> order;  // own pixels (y × m + x), heaviest first

    explicit Sampler(int m) : span(3 * m), weight(at(span) * at(span)) {
        const double centre = m + (m - 1) / 2.0, sigma = kSampleSigma * m;
        for (int y = 0; y < span; ++y)
            for (int x = 0; x < span; ++x) {
                const double d2 = (x - centre) * (x - centre) + (y - centre) * (y - centre);
                const int k = static_cast<int>(1024 * basicExp(-d2 / (2 * sigma * sigma)) + 0.5);
                weight[at(y) * at(span) + at(x)] = k;
                total += k;
            }
        for (int i = 0; i < m * m; ++i) order.push_back(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return weight[at(a / m + m) * at(span) + at(a % m + m)] > weight[at(b / m + m) * at(span) + at(b % m + m)];
        });
    }
};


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

RgbImage blend(const ModuleGrid& grid, const RgbImage& backdrop, int modulePixels, const std::vector<int>& margins,
               const BlendTuning& tuning) {
    const int m = modulePixels;
    const int n = grid.size();
    const int q = kQuietZone * m;
    const int side = (n + 2 * kQuietZone) * m;
    const int inner = n * m;
    RgbImage out(side, side, 255);
    const bool picture = backdrop.width == inner && backdrop.height == inner &&
                         margins.size() == static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    auto module = [n](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(n) + static_cast<std::size_t>(x); };
    auto solid = [&](int x, int y) { return !picture || grid.function(x, y) || margins[module(x, y)] >= kSolidMargin; };

    // Lightness of the symbol area: the picture's, with solid modules drawn in.
    std::vector<int> original(at(inner) * at(inner));
    for (int y = 0; y < inner; ++y)
        for (int x = 0; x < inner; ++x) {
            const int mx = x / m, my = y / m;
            original[at(y) * at(inner) + at(x)] =
                solid(mx, my) ? (grid.dark(mx, my) ? 0 : 255) : luminance(backdrop.at(x, y));
        }
    std::vector<int> current = original;

    if (picture) {
        const Sampler sampler(m);
        const int reach = m;  // the sampler's window starts a module before the module itself
        std::vector<int> next = current;
        std::vector<std::int64_t> moduleSum(at(n) * at(n));
        for (int pass = 0; pass < kPasses; ++pass) {
            for (int my = 0; my < n; ++my)
                for (int mx = 0; mx < n; ++mx) {
                    std::int64_t s = 0;
                    for (int y = my * m; y < (my + 1) * m; ++y)
                        for (int x = mx * m; x < (mx + 1) * m; ++x) s += current[at(y) * at(inner) + at(x)];
                    moduleSum[module(mx, my)] = s;
                }
            for (int my = 0; my < n; ++my)
                for (int mx = 0; mx < n; ++mx) {
                    if (solid(mx, my)) continue;
                    // The reader's threshold: the mean lightness a few modules round, quiet zone included.
                    std::int64_t around = 0;
                    for (int dy = -kThresholdReach; dy <= kThresholdReach; ++dy)
                        for (int dx = -kThresholdReach; dx <= kThresholdReach; ++dx) {
                            const int x = mx + dx, y = my + dy;
                            around += x < 0 || y < 0 || x >= n || y >= n ? 255LL * m * m : moduleSum[module(x, y)];
                        }
                    const int span = 2 * kThresholdReach + 1;
                    const int threshold = std::clamp(static_cast<int>(around / (static_cast<std::int64_t>(span) * span * m * m)),
                                                     tuning.thresholdLow, tuning.thresholdHigh);
                    // What a blurred camera samples at the centre: the module's own pixels as
                    // they were, its neighbours as they are now.
                    std::int64_t neighbours = 0, own = 0;
                    const int x0 = mx * m - reach, y0 = my * m - reach;
                    for (int wy = 0; wy < sampler.span; ++wy)
                        for (int wx = 0; wx < sampler.span; ++wx) {
                            const int x = x0 + wx, y = y0 + wy;
                            const int k = sampler.weight[at(wy) * at(sampler.span) + at(wx)];
                            const bool inside = x >= 0 && y >= 0 && x < inner && y < inner;
                            const bool mine = x >= mx * m && x < (mx + 1) * m && y >= my * m && y < (my + 1) * m;
                            if (mine)
                                own += static_cast<std::int64_t>(k) * original[at(y) * at(inner) + at(x)];
                            else
                                neighbours += static_cast<std::int64_t>(k) * (inside ? current[at(y) * at(inner) + at(x)] : 255);
                        }
                    const bool dark = grid.dark(mx, my);
                    const int margin = std::min(margins[module(mx, my)] + kRounding, 255);
                    const std::int64_t goal = static_cast<std::int64_t>(dark ? threshold - margin : threshold + margin) * sampler.total - neighbours;
                    // Change the pixels nearest the centre first: the most seen by the camera for
                    // the least seen by the eye.
                    std::int64_t need = dark ? own - goal : goal - own;
                    for (const int i : sampler.order) {
                        const int px = i % m, py = i / m;
                        const std::size_t p = at(my * m + py) * at(inner) + at(mx * m + px);
                        int v = original[p];
                        if (need > 0) {
                            const int k = sampler.weight[at(py + reach) * at(sampler.span) + at(px + reach)];
                            const int room = dark ? v : 255 - v;
                            if (static_cast<std::int64_t>(k) * room <= need) {
                                need -= static_cast<std::int64_t>(k) * room;
                                v = dark ? 0 : 255;
                            } else {
                                const int step = static_cast<int>((need + k - 1) / k);
                                need = 0;
                                v = dark ? v - step : v + step;
                            }
                        }
                        next[p] = v;
                    }
                }
            std::swap(current, next);
            next = current;
        }
    }

    for (int y = 0; y < inner; ++y)
        for (int x = 0; x < inner; ++x) {
            std::uint8_t* o = out.at(q + x, q + y);
            const int want = current[at(y) * at(inner) + at(x)];
            if (solid(x / m, y / m)) {
                o[0] = o[1] = o[2] = static_cast<std::uint8_t>(want);
                continue;
            }
            const std::uint8_t* b = backdrop.at(x, y);
            const int was = luminance(b);
            for (int c = 0; c < 3; ++c) {
                // Scaled towards black or white: lightness changes, hue stays.
                if (want < was)
                    o[c] = static_cast<std::uint8_t>((b[c] * want + was / 2) / was);
                else if (want > was)
                    o[c] = static_cast<std::uint8_t>(255 - ((255 - b[c]) * (255 - want) + (255 - was) / 2) / (255 - was));
                else
                    o[c] = b[c];
            }
        }
    return out;
}

}  // namespace tarvo::qrgen
