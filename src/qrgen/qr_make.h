#pragma once
// The whole colour QR code: grid, picture, proof by decoding, file. Portable; each platform's
// QrGenerator calls it.
#include <string>

#include "platform/qr_generator.h"
#include "qrgen/image.h"

namespace tarvo::qrgen {

/// What was made, for callers that want to look closer (tests, benchmarks).
struct MadeQr {
    RgbImage image;
    int version = 0;
    int modulePixels = 0;
    int strengthStep = 0;  // step of the strength ladder that first decoded
};

/// Makes the image without writing it. false with a Chinese reason in *error.
bool renderColourQr(const platform::QrSettings& settings, MadeQr* made, std::string* error);

/// Makes the image and writes it to settings.saveName (its folder is made when missing).
/// false with a Chinese reason in *error; the file is then left as it was.
bool makeColourQr(const platform::QrSettings& settings, std::string* error, MadeQr* made = nullptr);

}  // namespace tarvo::qrgen
