#pragma once
// The proof that an image scans: read it back with a real decoder.
#include <string_view>

#include "qrgen/image.h"

namespace tarvo::qrgen {

/// Pixels a module gets in the far view: what a phone camera sees from a little further away.
constexpr double kFarPixelsPerModule = 2.5;

/// True when a QR code found in the image holds exactly these bytes.
bool decodesTo(const RgbImage& image, std::string_view bytes);

/// True when the image decodes to exactly these bytes both as it is and in the far view, where
/// each module shrinks to kFarPixelsPerModule pixels and mixes with the picture round it.
/// modulesAcross counts the quiet zone.
bool scansAs(const RgbImage& image, int modulesAcross, std::string_view bytes);

}  // namespace tarvo::qrgen
