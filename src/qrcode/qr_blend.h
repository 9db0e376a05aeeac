#pragma once
// Works a picture into a module grid: the symbol stays readable, the picture shows round it.
#include <memory>
#include <vector>

#include "picture/image.h"
#include "qrcode/qr_grid.h"

namespace tarvo::qrgen {

class RegionResampler;

/// Light modules round the symbol, in modules.
constexpr int kQuietZone = 4;
/// Fewest pixels a module may have.
constexpr int kMinModulePixels = 4;

/// Module width in pixels: at least kMinModulePixels, and enough for an image of about 640 pixels.
int chooseModulePixels(int gridSize);

/// How the picture's colours are taken: 1.0 leaves them unchanged.
struct PictureTone {
    bool colorized = true;    // false: shades of grey
    double contrast = 1.0;    // spread round the picture's mean brightness
    double brightness = 1.0;  // factor on every channel
};

/// Makes the backdrop from a picture fed row by row: its centre square, scaled smoothly to
/// side × side pixels and toned.
class BackdropBuilder final : public RowSink {
public:
    BackdropBuilder(int side, const PictureTone& tone);
    ~BackdropBuilder() override;
    void begin(int width, int height) override;
    void row(int y, const std::uint8_t* rgb) override;
    /// The backdrop; white if no picture came.
    RgbImage finish();

private:
    int side_;
    PictureTone tone_;
    std::unique_ptr<RegionResampler> resampler_;
};

/// The same for a picture in memory.
RgbImage prepareBackdrop(const RgbImage& picture, int side, const PictureTone& tone);

/// How firmly the code is drawn over the picture, before the capture battery asks for more.
// Chosen with bench/qr_scan (quick set, seed 7); reported on its held-out family, seed 20261215.
struct BlendTuning {
    /// How far past the local threshold each data module's lightness is pushed at first, in
    /// luminance steps (0-255), under every view the blend models (blurred up to half a module,
    /// sampled off-centre, a quarter of the module).
    int margin = 8;
    /// The local threshold is kept within [thresholdLow, thresholdHigh]: in a very dark or very
    /// light part of the picture the code still spans a contrast a camera keeps. The low end sits
    /// further from the middle: the eye sees a dark part lifted far more than a light one dimmed.
    // Chosen with bench/qr_scan (full set, seed 7); reported on its held-out family, seed 20261215.
    int thresholdLow = 64;
    int thresholdHigh = 160;
};

/// For each module (y × size + x), how much more the blend has to change it to draw it light
/// than dark over the backdrop, against the local mean and tuning.margin (< 0: light is cheaper);
/// 0 for function patterns, and everywhere when the backdrop is not of the symbol's size.
std::vector<int> pictureLeaning(const ModuleGrid& grid, const RgbImage& backdrop, int modulePixels,
                                const BlendTuning& tuning = {});

/// Of the eight mask patterns (every reader takes any), the one whose data modules agree best
/// with the picture's leaning: the least lightness the blend has to change. The grid returned
/// carries that mask. Ties go to the lower mask number.
ModuleGrid chooseMask(const ModuleGrid& grid, EcLevel level, const std::vector<int>& leaning);

/// The code without the picture: white quiet zone, every module solid black or white.
RgbImage plainCodeImage(const ModuleGrid& grid, int modulePixels);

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
RgbImage blend(const ModuleGrid& grid, const RgbImage& backdrop, int modulePixels, const std::vector<int>& margins,
               const BlendTuning& tuning = {}, BlendScratch* scratch = nullptr);

}  // namespace tarvo::qrgen
