#pragma once
// Second opinions on a generated image, from decoders other than the generator's own check.
#include <optional>
#include <string>

#include "picture/image.h"

namespace tarvo::testing {

/// The raw bytes of the first QR code zbar finds, or nullopt.
std::optional<std::string> zbarDecode(const picture::RgbImage& image);

}  // namespace tarvo::testing
