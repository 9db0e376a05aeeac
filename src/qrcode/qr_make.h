#pragma once
// The whole colour QR code: grid, picture, proof by simulated captures, file. Portable; the
// platform's QR generator calls it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "picture/gif_write.h"
#include "picture/image.h"
#include "qrcode/qr_blend.h"
#include "qrcode/qr_settings.h"
#include "qrcode/verify/decoders.h"
#include "result.h"

namespace tarvo::qrcode {

/// The largest image side asked for with QrSettings::side: about 35 cm at 300 dots an inch.
constexpr int kMaxSide = 4096;

/// What was made, for callers that want to look closer (tests, benchmarks).
struct MadeQr {
    picture::RgbImage image;
    int version = 0;
    int modulePixels = 0;  // in the image
    int provenPixels = 0;  // as made and proven: fewer than modulePixels for a poster
    int rounds = 0;      // blends tried before one passed the capture battery (tuned::kMaxRounds
                         // when it is the plain code)
    bool plain = false;  // the last resort: the plain code without the picture
    /// (capture × readers + reader) pairs not asked, because they cannot read even the plain code
    /// of this content so captured (a very large code at two pixels a module, say).
    std::vector<bool> excused;
};

/// About the most memory making one code takes at its peak, in bytes, for an image of `side`
/// pixels (0: the usual size): the work at the usual scale, and the final picture.
std::uint64_t peakMemory(int side);

/// Makes the image without writing it, or fails with a Chinese reason.
Result<MadeQr> renderColourQr(const QrSettings& settings, const BlendTuning& tuning = {},
                              qrcode::verify::ReaderSource readers = qrcode::verify::qrReaders);

/// Makes the image and writes it to settings.saveName, which is looked at before any work (its
/// folder is made when missing only with settings.makeFolder). On failure, the Chinese reason,
/// and the file left as it was.
Result<MadeQr> makeColourQr(const QrSettings& settings,
                            qrcode::verify::ReaderSource readers = qrcode::verify::qrReaders);

/// True when the output's name asks for a GIF: it ends in ".gif", in any case.
bool wantsGif(std::string_view saveName);

/// What an animated code was made of.
struct MadeAnimation {
    int frames = 0;
    int version = 0;
    int modulePixels = 0;
    std::vector<int> rounds;       // a frame, as MadeQr::rounds
    std::vector<int> plainFrames;  // the frames (from 0) that are the plain code
};

/// Writes the code as a GIF to the sink: one frame for each frame of the picture (one for a still
/// picture), with its delay and the picture's repeat count. One symbol for every frame, its mask
/// and free bits chosen from the first, so the modules never change; each frame is strengthened
/// until its colours, reduced to the GIF's palette, pass the capture battery, or is the plain code.
/// On failure, the Chinese reason; the sink may have had part of the file.
Result<MadeAnimation> writeAnimatedQr(const QrSettings& settings, const picture::ByteSink& sink,
                                      const BlendTuning& tuning = {},
                                      qrcode::verify::ReaderSource readers = qrcode::verify::qrReaders);

/// The same written to settings.saveName, whole or not at all, the output looked at first as
/// makeColourQr looks at it.
Result<MadeAnimation> makeAnimatedQr(const QrSettings& settings,
                                     qrcode::verify::ReaderSource readers = qrcode::verify::qrReaders);

}  // namespace tarvo::qrcode
