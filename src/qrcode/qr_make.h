#pragma once
// The whole colour QR code: grid, picture, proof by simulated captures, file. Portable; the
// platform's QR generator calls it.
#include <string>
#include <vector>

#include "picture/image.h"
#include "qrcode/qr_blend.h"
#include "qrcode/qr_settings.h"
#include "result.h"

namespace tarvo::qrgen {

/// The largest image side asked for with QrSettings::side: about 35 cm at 300 dots an inch.
constexpr int kMaxSide = 4096;

/// What was made, for callers that want to look closer (tests, benchmarks).
struct MadeQr {
    RgbImage image;
    int version = 0;
    int modulePixels = 0;
    int rounds = 0;      // blends tried before one passed the capture battery (tuned::kMaxRounds
                         // when it is the plain code)
    bool plain = false;  // the last resort: the plain code without the picture
    /// (capture × readers + reader) pairs not asked, because they cannot read even the plain code
    /// of this content so captured (a very large code at two pixels a module, say).
    std::vector<bool> excused;
};

/// Makes the image without writing it, or fails with a Chinese reason.
Result<MadeQr> renderColourQr(const QrSettings& settings, const BlendTuning& tuning = {});

/// Makes the image and writes it to settings.saveName, which is looked at before any work (its
/// folder is made when missing only with settings.makeFolder). On failure, the Chinese reason,
/// and the file left as it was.
Result<MadeQr> makeColourQr(const QrSettings& settings);

}  // namespace tarvo::qrgen
