#pragma once
// Smooth scaling shared by the picture blending and the decode check.
#include "qrgen/image.h"

namespace tarvo::qrgen {

/// Scales the region (x0, y0, width, height) of the source to dstWidth × dstHeight: area
/// averaging when shrinking, so busy pictures do not alias; linear when enlarging. Goes over
/// the source once and keeps only the result in full.
RgbImage resampleRegion(const RgbImage& source, int x0, int y0, int width, int height, int dstWidth, int dstHeight);

}  // namespace tarvo::qrgen
