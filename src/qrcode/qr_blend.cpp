#include "qrcode/qr_blend.h"

#include "picture/exact_math.h"
#include "picture/index.h"
#include "picture/resample.h"
#include "qrcode/qr_tuning.h"
#include "qrcode/summed_area.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace tarvo::qrcode {

using picture::at;

namespace {

constexpr int kTargetSide = 640;

using tuned::kPasses;
using tuned::kReach;
using tuned::kRounding;
using tuned::kViews;
using tuned::View;

/// Whole-number weights for every view over the module and one module each side: a product of
/// an across and a down weight, so that a view's sum is a weighted sum of row sums, and views
/// with the same across weights share those. Also the module's own pixels from the centre out.
struct Sampler {
    static constexpr int kPlaces = static_cast<int>(sizeof kViews / sizeof kViews[0]);
    int span;                          // the window: the module and one module each side
    std::vector<int> across[kPlaces];  // span each
    std::vector<int> down[kPlaces];    // span each
    int acrossOf[kPlaces] = {};        // the first view with the same across weights
    int lo[kPlaces], hi[kPlaces];      // columns [lo, hi) where the across weights are not 0
    int rowLo[kPlaces], rowHi[kPlaces];  // the same for the rows
    int sumLo[kPlaces], sumHi[kPlaces];  // rows any view sharing these across weights needs
    std::int64_t total[kPlaces] = {};
    std::vector<int> order;  // own pixels (y × m + x), nearest the centre first

    int weight(int k, int x, int y) const { return across[k][at(x)] * down[k][at(y)]; }

    explicit Sampler(int m) : span(3 * m) {
        // Share (in quarters of a pixel's side) of own pixel x lying in half h of the module.
        auto inHalf = [m](int x, int h) {
            const int a = std::max(2 * x, h * m), b = std::min(2 * x + 2, (h + 1) * m);
            return std::max(0, b - a);  // 0, 1 or 2 halves of the pixel
        };
        const double middle = m + (m - 1) / 2.0;
        // One axis of a view: a Gaussian cut at 2.5 σ (the tail hardly counts and would cost most
        // of the time), or a half of the module.
        auto axis = [&](double sigma, double offset, int half) {
            std::vector<int> w(at(span), 0);
            const double c = middle + offset * m, sd = sigma * m;
            for (int x = 0; x < span; ++x) {
                if (sigma > 0) {
                    const double e = x - c;
                    if (e * e <= 6.25 * sd * sd)
                        w[at(x)] = static_cast<int>(64 * picture::basicExp(-e * e / (2 * sd * sd)) + 0.5);
                } else if (x >= m && x < 2 * m) {
                    w[at(x)] = 16 * inHalf(x - m, half);
                }
            }
            return w;
        };
        auto extent = [this](const std::vector<int>& w, int* first, int* last) {
            *first = span;
            *last = 0;
            for (int x = 0; x < span; ++x)
                if (w[at(x)] > 0) *first = std::min(*first, x), *last = x + 1;
        };
        for (int k = 0; k < kPlaces; ++k) {
            const View& view = kViews[k];
            across[k] = axis(view.sigma, view.dx, view.quarter % 2);
            down[k] = axis(view.sigma, view.dy, view.quarter / 2);
            extent(across[k], &lo[k], &hi[k]);
            extent(down[k], &rowLo[k], &rowHi[k]);
            acrossOf[k] = k;
            for (int j = 0; j < k; ++j)
                if (across[j] == across[k]) {
                    acrossOf[k] = j;
                    break;
                }
            std::int64_t a = 0, d = 0;
            for (int x = 0; x < span; ++x) a += across[k][at(x)], d += down[k][at(x)];
            total[k] = a * d;
        }
        for (int k = 0; k < kPlaces; ++k) sumLo[k] = span, sumHi[k] = 0;
        for (int k = 0; k < kPlaces; ++k) {
            const int j = acrossOf[k];
            sumLo[j] = std::min(sumLo[j], rowLo[k]);
            sumHi[j] = std::max(sumHi[j], rowHi[k]);
        }
        for (int i = 0; i < m * m; ++i) order.push_back(i);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return weight(0, a % m + m, a / m + m) > weight(0, b % m + m, b / m + m); });
    }
};

}  // namespace

int chooseModulePixels(int gridSize) {
    const int modules = gridSize + 2 * kQuietZone;
    return std::max(kMinModulePixels, (kTargetSide + modules - 1) / modules);
}

BackdropBuilder::BackdropBuilder(int side) : side_(side) {}

BackdropBuilder::~BackdropBuilder() = default;

void BackdropBuilder::begin(int width, int height) {
    const int crop = std::min(width, height);
    resampler_ =
        std::make_unique<picture::RegionResampler>((width - crop) / 2, (height - crop) / 2, crop, crop, side_, side_);
}

void BackdropBuilder::row(int y, const std::uint8_t* rgb) {
    if (resampler_) resampler_->row(y, rgb);
}

picture::RgbImage BackdropBuilder::finish() {
    if (!resampler_) return picture::RgbImage(side_, side_, 255);
    picture::RgbImage out = resampler_->finish();
    resampler_.reset();
    return out;
}

picture::RgbImage prepareBackdrop(const picture::RgbImage& picture, int side) {
    BackdropBuilder builder(side);
    builder.begin(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y) builder.row(y, picture.at(0, y));
    return builder.finish();
}

picture::RgbImage plainCodeImage(const ModuleGrid& grid, int modulePixels) {
    const int m = modulePixels;
    const int n = grid.size();
    const int q = kQuietZone * m;
    picture::RgbImage out((n + 2 * kQuietZone) * m, (n + 2 * kQuietZone) * m, 255);
    for (int y = 0; y < n * m; ++y)
        for (int x = 0; x < n * m; ++x) {
            std::uint8_t* o = out.at(q + x, q + y);
            o[0] = o[1] = o[2] = grid.dark(x / m, y / m) ? 0 : 255;
        }
    return out;
}

namespace {

/// What the blend works on: the grid, the picture behind it and how firmly each module is drawn.
struct BlendInput {
    const ModuleGrid& grid;
    const picture::RgbImage& backdrop;
    int m;  // module pixels
    int n;  // modules across the symbol
    const std::vector<int>& margins;
    const BlendTuning& tuning;

    std::size_t module(int x, int y) const { return at(y) * at(n) + at(x); }
    /// Function patterns, and modules whose margin asks for it, are drawn solid.
    bool solid(int x, int y) const { return grid.function(x, y) || margins[module(x, y)] >= kSolidMargin; }
};

/// Lightness of the symbol area, with one module of quiet zone round it so that a module's
/// surroundings never fall outside.
struct Lightness {
    int m, stride;
    std::vector<int> values;

    /// storage: memory to reuse, whatever it holds.
    Lightness(int modulePixels, int inner, std::vector<int> storage)
        : m(modulePixels), stride(inner + 2 * modulePixels), values(std::move(storage)) {
        values.assign(at(stride) * at(stride), 255);
    }
    /// A copy of other, in storage's memory.
    Lightness(const Lightness& other, std::vector<int> storage)
        : m(other.m), stride(other.stride), values(std::move(storage)) {
        values.assign(other.values.begin(), other.values.end());
    }
    std::size_t index(int x, int y) const { return at(y + m) * at(stride) + at(x + m); }
};

/// The picture's lightness with the solid modules drawn in.
Lightness startingLightness(const BlendInput& in, std::vector<int> storage) {
    const int inner = in.n * in.m;
    Lightness out(in.m, inner, std::move(storage));
    for (int y = 0; y < inner; ++y)
        for (int x = 0; x < inner; ++x) {
            const int mx = x / in.m, my = y / in.m;
            out.values[out.index(x, y)] =
                in.solid(mx, my) ? (in.grid.dark(mx, my) ? 0 : 255) : picture::luminance(in.backdrop.at(x, y));
        }
    return out;
}

/// Mean lightness round any module, from a summed-area table over modules with kReach modules
/// of white all round.
class ModuleMeans {
public:
    ModuleMeans(int n, int m) : n_(n), m_(m), moduleSum_(at(n) * at(n)) {}

    /// Takes the lightness as it is now.
    void update(const Lightness& current) {
        for (int my = 0; my < n_; ++my)
            for (int mx = 0; mx < n_; ++mx) {
                std::int64_t s = 0;
                for (int y = my * m_; y < (my + 1) * m_; ++y)
                    for (int x = mx * m_; x < (mx + 1) * m_; ++x) s += current.values[current.index(x, y)];
                moduleSum_[at(my) * at(n_) + at(mx)] = s;
            }
        const int padded = n_ + 2 * kReach;
        table_.build(padded, padded, [&](int x, int y) {
            const int mx = x - kReach, my = y - kReach;
            return mx < 0 || my < 0 || mx >= n_ || my >= n_ ? 255LL * m_ * m_ : moduleSum_[at(my) * at(n_) + at(mx)];
        });
    }

    /// Mean lightness of the (2 kReach + 1)² modules centred on (mx, my).
    int mean(int mx, int my) const {
        const std::int64_t sum = table_.sum(mx, my, mx + 2 * kReach + 1, my + 2 * kReach + 1);
        return static_cast<int>(sum / (static_cast<std::int64_t>(2 * kReach + 1) * (2 * kReach + 1) * m_ * m_));
    }

private:
    int n_, m_;
    std::vector<std::int64_t> moduleSum_;
    SummedArea table_;
};

/// How far short of its aim each view sees a module, in weighted lightness (> 0: short).
using Shortfall = std::array<std::int64_t, Sampler::kPlaces>;

/// What the views see of module (mx, my) against the threshold they must clear by their share of
/// the margin: the window a module each side, its neighbours as they are now and the module's own
/// pixels as they were before this pass. rowSums is scratch, Sampler::kPlaces × span.
Shortfall shortfall(const Sampler& sampler, const Lightness& original, const Lightness& current, int mx, int my,
                    bool dark, int threshold, int margin, std::vector<std::int64_t>& rowSums) {
    const int m = current.m;
    const int x0 = (mx - 1) * m, y0 = (my - 1) * m;  // the window's corner
    Shortfall need{};
    for (int k = 0; k < Sampler::kPlaces; ++k) {
        // Row sums under the across weights, once for all views that share them.
        std::int64_t* rows = &rowSums[at(sampler.acrossOf[k]) * at(sampler.span)];
        if (sampler.acrossOf[k] == k) {
            const int* weights = sampler.across[k].data();
            for (int wy = sampler.sumLo[k]; wy < sampler.sumHi[k]; ++wy) {
                const int* row = &current.values[current.index(x0, y0 + wy)];
                // A row's sum stays far inside int (weights ≤ 64, lightness ≤ 255, 3 modules of
                // pixels), and whole-number sums in int let the compiler use vector instructions.
                int sum = 0;
                for (int wx = sampler.lo[k]; wx < sampler.hi[k]; ++wx) sum += weights[wx] * row[wx];
                if (wy >= m && wy < 2 * m) {
                    const int* was = &original.values[original.index(x0, y0 + wy)];
                    for (int wx = std::max(m, sampler.lo[k]); wx < std::min(2 * m, sampler.hi[k]); ++wx)
                        sum += weights[wx] * (was[wx] - row[wx]);
                }
                rows[wy] = sum;
            }
        }
        std::int64_t sum = 0;
        for (int wy = sampler.rowLo[k]; wy < sampler.rowHi[k]; ++wy) sum += sampler.down[k][at(wy)] * rows[wy];
        const int share = margin * kViews[k].share / 4;
        const int aim = dark ? threshold - share : threshold + share;
        const std::int64_t goal = static_cast<std::int64_t>(aim) * sampler.total[k];
        need[at(k)] = dark ? sum - goal : goal - sum;
    }
    return need;
}

/// Writes module (mx, my)'s pixels into next, changed from the original towards dark or light
/// until every view is satisfied: the pixels nearest the centre first, the most seen by the camera
/// for the least seen by the eye.
void pushModule(const Sampler& sampler, const Lightness& original, Lightness& next, int mx, int my, bool dark,
                Shortfall need) {
    const int m = original.m;
    bool wanting = std::any_of(need.begin(), need.end(), [](std::int64_t v) { return v > 0; });
    for (const int i : sampler.order) {
        const int px = i % m, py = i / m;
        const std::size_t p = original.index(mx * m + px, my * m + py);
        const int v = original.values[p];
        if (!wanting) {  // every view is satisfied: the rest stays as it was
            next.values[p] = v;
            continue;
        }
        const int room = dark ? v : 255 - v;
        int step = 0;
        for (int k = 0; k < Sampler::kPlaces; ++k) {
            const int w = sampler.weight(k, px + m, py + m);
            if (need[at(k)] > 0 && w > 0) step = std::max(step, static_cast<int>(std::min<std::int64_t>((need[at(k)] + w - 1) / w, room)));
        }
        wanting = false;
        for (int k = 0; k < Sampler::kPlaces; ++k) {
            need[at(k)] -= static_cast<std::int64_t>(sampler.weight(k, px + m, py + m)) * step;
            wanting = wanting || need[at(k)] > 0;
        }
        next.values[p] = dark ? v - step : v + step;
    }
}

/// The lightness each pixel should have: a few passes over the modules, each seeing its
/// neighbours' changes from the last. Works in the scratch's three buffers and gives back the two
/// it does not return.
Lightness firmLightness(const BlendInput& in, BlendScratch& scratch) {
    Lightness original = startingLightness(in, std::move(scratch.lightness[0]));
    Lightness current(original, std::move(scratch.lightness[1]));
    Lightness next(original, std::move(scratch.lightness[2]));
    const Sampler sampler(in.m);
    std::vector<std::int64_t> rowSums(at(Sampler::kPlaces) * at(sampler.span));
    ModuleMeans means(in.n, in.m);
    for (int pass = 0; pass < kPasses; ++pass) {
        means.update(current);
        for (int my = 0; my < in.n; ++my)
            for (int mx = 0; mx < in.n; ++mx) {
                if (in.solid(mx, my)) continue;
                // The reader's threshold: the mean lightness round the module, quiet zone included.
                const bool dark = in.grid.dark(mx, my);
                const int threshold = std::clamp(means.mean(mx, my), in.tuning.thresholdLow, in.tuning.thresholdHigh);
                const int margin = std::min(in.margins[in.module(mx, my)] + kRounding, 255);
                pushModule(sampler, original, next, mx, my, dark,
                           shortfall(sampler, original, current, mx, my, dark, threshold, margin, rowSums));
            }
        // next now holds the last pass but one; the coming pass rewrites every pixel of every
        // module it may change, and the rest is the same in both.
        std::swap(current, next);
    }
    scratch.lightness[0] = std::move(original.values);
    scratch.lightness[2] = std::move(next.values);
    return current;
}

/// The image from the lightness wanted: solid modules grey, the rest the backdrop's colours scaled
/// towards black or white, so that lightness changes and hue stays.
picture::RgbImage paint(const BlendInput& in, const Lightness& wanted) {
    const int m = in.m;
    const int q = kQuietZone * m;
    const int side = (in.n + 2 * kQuietZone) * m;
    const int inner = in.n * m;
    picture::RgbImage out(side, side, 255);
    for (int y = 0; y < inner; ++y)
        for (int x = 0; x < inner; ++x) {
            std::uint8_t* o = out.at(q + x, q + y);
            const int want = wanted.values[wanted.index(x, y)];
            if (in.solid(x / m, y / m)) {
                o[0] = o[1] = o[2] = static_cast<std::uint8_t>(want);
                continue;
            }
            const std::uint8_t* b = in.backdrop.at(x, y);
            const int was = picture::luminance(b);
            for (int c = 0; c < 3; ++c) {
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

}  // namespace

picture::RgbImage blend(const ModuleGrid& grid, const picture::RgbImage& backdrop, int modulePixels,
                        const std::vector<int>& margins, const BlendTuning& tuning, BlendScratch* scratch) {
    const int n = grid.size(), inner = n * modulePixels;
    // No picture to work in (or not one of the symbol's size): nothing to blend with.
    if (backdrop.width != inner || backdrop.height != inner || margins.size() != at(n) * at(n))
        return plainCodeImage(grid, modulePixels);
    const BlendInput in{grid, backdrop, modulePixels, n, margins, tuning};
    BlendScratch own;
    BlendScratch& work = scratch ? *scratch : own;
    Lightness wanted = firmLightness(in, work);
    picture::RgbImage out = paint(in, wanted);
    work.lightness[1] = std::move(wanted.values);
    return out;
}

}  // namespace tarvo::qrcode
