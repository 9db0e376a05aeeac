#pragma once
// A picture's tone adjusted as image editors adjust it: contrast about the mean grey, brightness
// as a factor, and the colours taken out.
#include "picture/image.h"

namespace tarvo::picture {

struct PictureTone {
    /// 1 leaves the picture as it is; 2 doubles every distance from the picture's mean grey.
    double contrast = 1.0;
    /// A factor on every channel: 0.5 halves the light, 2 doubles it.
    double brightness = 1.0;
    /// The picture in grey (its luminance in every channel).
    bool grey = false;
};

/// The most and least a factor may be: beyond them the picture is a flat grey, black or white.
inline constexpr double kLeastToneFactor = 0.1;
inline constexpr double kMostToneFactor = 10.0;

/// True for a factor within [kLeastToneFactor, kMostToneFactor] (NaN is not).
bool toneFactorInRange(double factor);

/// Adjusts every pixel: contrast first, then brightness, each rounded and kept within 0-255 as
/// an editor's step does, then the grey. The same bytes on every platform; a tone of the defaults
/// leaves the picture untouched.
void adjustTone(RgbImage& picture, const PictureTone& tone);

}  // namespace tarvo::picture
