#pragma once
// Works a picture into a module grid: the symbol stays readable, the picture shows round it.
#include <memory>

#include "qrgen/image.h"
#include "qrgen/qr_grid.h"

namespace tarvo::qrgen {

class RegionResampler;

/// Light modules round the symbol, in modules.
constexpr int kQuietZone = 4;
/// Fewest pixels a module may have.
constexpr int kMinModulePixels = 4;

/// Module width in pixels: at least kMinModulePixels, and enough for an image of about 640 pixels.
int chooseModulePixels(int gridSize);

/// The width nearest to fraction × modulePixels that has the module's parity, so that the square
/// sits exactly in the middle of its module; between 1 and modulePixels.
int centreSquarePixels(int modulePixels, double fraction);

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

/// How firmly the code is drawn over the picture.
struct Strength {
    double centreFraction;  // width of each data module's centre square, as part of the module
    int darkCeiling;        // most luminance the picture keeps round a dark module (255: as it is)
    int lightFloor;         // least luminance the picture has round a light module (0: as it is)
};

/// Number of steps on the strength ladder; the last one is the plain code without the picture.
int strengthSteps();
/// Step 0 is the gentlest.
Strength strengthStep(int step);

/// The image: white quiet zone, function patterns solid, each data module a centre square of
/// its colour with the backdrop round it. The backdrop is size × modulePixels on a side.
RgbImage blend(const ModuleGrid& grid, const RgbImage& backdrop, int modulePixels, const Strength& strength);

}  // namespace tarvo::qrgen
