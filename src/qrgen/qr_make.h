#pragma once
// The whole colour QR code: grid, picture, proof by decoding, file. Portable; each platform's
// QrGenerator calls it.
#include <string>

#include "platform/qr_generator.h"
#include "qrgen/image.h"

namespace tarvo::qrgen {

/// How the generator makes sure the image scans.
enum class Verification {
    Decode,     // climb the strength ladder until a real decoder reads the content back
    FixedStep,  // no decoder in the build: draw at kFixedStrengthStep straight away
};

/// The ladder step drawn without a decoder: round every dark module the picture is kept at or
/// below luminance 80, round every light one at or above 190, whatever the picture is; the tests
/// prove that ZXing and zbar read it over every fixture picture.
constexpr int kFixedStrengthStep = 4;

#ifdef TARVO_QR_NO_DECODER
constexpr Verification kBuildVerification = Verification::FixedStep;
#else
constexpr Verification kBuildVerification = Verification::Decode;
#endif

/// What was made, for callers that want to look closer (tests, benchmarks).
struct MadeQr {
    RgbImage image;
    int version = 0;
    int modulePixels = 0;
    int strengthStep = 0;  // step of the strength ladder that first decoded
};

/// Makes the image without writing it. false with a Chinese reason in *error.
bool renderColourQr(const platform::QrSettings& settings, MadeQr* made, std::string* error,
                    Verification verification = kBuildVerification);

/// Makes the image and writes it to settings.saveName (its folder is made when missing).
/// false with a Chinese reason in *error; the file is then left as it was.
bool makeColourQr(const platform::QrSettings& settings, std::string* error, MadeQr* made = nullptr);

}  // namespace tarvo::qrgen
