/*
 * Checks a capture against the grid it should show and lists the data modules that read wrong or
 * only narrowly right. Grid positions are mapped into the capture, where the least favourable
 * pixel near a module's centre is compared with the mean round it. The capture is summed once up
 * front, so a mean costs the same whatever its window size.
 */
#include "qrcode/weak_modules.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "picture/index.h"
#include "qrcode/summed_area.h"

namespace tarvo::qrcode {

std::vector<WeakModule> weakModules(const qrcode::verify::Captured& captured, const ModuleGrid& grid, int modulePixels,
                                    int quietZone, int slack) {
    const qrcode::verify::GreyImage& img = captured.image;
    const int w = img.width, h = img.height;
    SummedArea sums;
    sums.build(w, h, [&](int x, int y) { return img.at(x, y); });
    auto boxMean = [&](int x0, int y0, int x1, int y1) {
        // Near an edge the mean covers only the part inside the capture; a window wholly outside
        // gives mid-grey instead of dividing by zero.
        x0 = std::clamp(x0, 0, w), x1 = std::clamp(x1, 0, w), y0 = std::clamp(y0, 0, h), y1 = std::clamp(y1, 0, h);
        const std::int64_t area = static_cast<std::int64_t>(x1 - x0) * (y1 - y0);
        if (area <= 0) return 128;
        return static_cast<int>(sums.sum(x0, y0, x1, y1) / area);
    };
    std::vector<WeakModule> weak;
    const int n = grid.size();
    for (int my = 0; my < n; ++my)
        for (int mx = 0; mx < n; ++mx) {
            if (grid.function(mx, my)) continue;
            const double cx = (mx + quietZone + 0.5) * modulePixels, cy = (my + quietZone + 0.5) * modulePixels;
            double u = 0, v = 0, u1 = 0, v1 = 0;
            captured.where.apply(cx, cy, &u, &v);
            captured.where.apply(cx + modulePixels, cy, &u1, &v1);
            // Module width in capture pixels at this spot, so the window follows perspective: a
            // step of 4 gives reach 10, a 21 × 21 window.
            const double step = std::sqrt((u1 - u) * (u1 - u) + (v1 - v) * (v1 - v));
            const int reach = std::max(2, static_cast<int>(2.5 * step));
            const int ui = static_cast<int>(std::floor(u)), vi = static_cast<int>(std::floor(v));
            const int threshold = boxMean(ui - reach, vi - reach, ui + reach + 1, vi + reach + 1);
            // A reader takes one pixel near the centre, which one depends on rounding: the worst of
            // the four nearest decides.
            const int px = static_cast<int>(std::floor(u - 0.5)), py = static_cast<int>(std::floor(v - 0.5));
            int worst = grid.dark(mx, my) ? 0 : 255;
            for (int dy = 0; dy <= 1; ++dy)
                for (int dx = 0; dx <= 1; ++dx) {
                    // For u = 10.3, px is 9 and columns 9 and 10 are read.
                    const int s = img.at(std::clamp(px + dx, 0, w - 1), std::clamp(py + dy, 0, h - 1));
                    worst = grid.dark(mx, my) ? std::max(worst, s) : std::min(worst, s);
                }
            const int clears = grid.dark(mx, my) ? threshold - worst : worst - threshold;
            // Dark module, threshold 120, worst 115, slack 8: clears is 5, shortBy 4, and 9 would
            // pass.
            if (clears <= slack) weak.push_back({my * n + mx, slack - clears + 1});
        }
    return weak;
}

}  // namespace tarvo::qrcode
