#pragma once
// Works a picture into a module grid: the symbol stays readable, the picture shows round it.
#include <memory>
#include <vector>

#include "picture/image.h"
#include "picture/resample.h"
#include "qrcode/qr_grid.h"
#include "qrcode/qr_tuning.h"

namespace tarvo::qrcode {

/// Light modules round the symbol, in modules.
constexpr int kQuietZone = 4;
/// Fewest pixels a module may have.
constexpr int kMinModulePixels = 4;

/// Module width in pixels: at least kMinModulePixels, and enough for an image of about 640 pixels.
int chooseModulePixels(int gridSize);

/// Makes the backdrop from a picture fed row by row: its centre square, scaled smoothly to
/// side × side pixels, its colours as they are.
class BackdropBuilder final : public picture::RowSink {
public:
    explicit BackdropBuilder(int side);
    ~BackdropBuilder() override;
    void begin(int width, int height) override;
    void row(int y, const std::uint8_t* rgb) override;
    /// The backdrop; white if no picture came.
    picture::RgbImage finish();

private:
    int side_;
    std::unique_ptr<picture::RegionResampler> resampler_;
};

/// The same for a picture in memory.
picture::RgbImage prepareBackdrop(const picture::RgbImage& picture, int side);

/// How firmly the code is drawn over the picture, before the capture battery asks for more
/// (the study sets the margin to draw its curve of margin against likeness).
struct BlendTuning {
    /// How far past the local threshold each data module's lightness is pushed at first, in
    /// luminance steps (0-255), under every view the blend models (blurred up to half a module,
    /// sampled off-centre, a quarter of the module).
    int margin = tuned::kMargin;
    /// The local threshold is kept within [thresholdLow, thresholdHigh].
    int thresholdLow = tuned::kThresholdLow;
    int thresholdHigh = tuned::kThresholdHigh;
};

/// The code without the picture: white quiet zone, every module solid black or white.
picture::RgbImage plainCodeImage(const ModuleGrid& grid, int modulePixels);

/// Memory blend() works in; what it holds means nothing between calls.
struct BlendScratch {
    std::vector<int> lightness[3];
};

/// A margin this large draws the module solid, as in the plain code.
constexpr int kSolidMargin = 255;

/// The image: white quiet zone, function patterns solid, and each data module's pixels made
/// lighter or darker (hue kept) only as far as needed for a blurred camera, sampling round the
/// module's centre, to see it past the local mean by margins[y × size + x]; the pixels nearest
/// the centre change first. The backdrop is size × modulePixels on a side and margins has one
/// entry a module (otherwise there is nothing to blend with: the plain code).
/// scratch (may be null) is memory to work in, kept by a caller that blends again: fresh memory
/// costs a page fault every few kilobytes, a good part of the time of a blend.
picture::RgbImage blend(const ModuleGrid& grid, const picture::RgbImage& backdrop, int modulePixels,
                        const std::vector<int>& margins, const BlendTuning& tuning = {},
                        BlendScratch* scratch = nullptr);

}  // namespace tarvo::qrcode
