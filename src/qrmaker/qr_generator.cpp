/*
 * Turns QR settings into a colour code saved to a file, returned as PNG bytes or streamed as a
 * GIF. Each of these routes goes through fromAnswer, which settles the picture path on a copy of
 * the settings and then runs the lambda it was given. The lambda picks the code maker's function
 * and passes a failure's reason on to the caller.
 */
#include "qrmaker/qr_generator.h"

#include <string>
#include <utility>

#include "picture/png_write.h"
#include "qrcode/qr_make.h"
#include "qrcode/verify/decoders.h"

namespace tarvo::qrmaker {

namespace {

/// Makes the code with the picture taken as handed over, by `make` (to a file or in memory); the
/// reasons name the picture as typed, which is how the user knows it.
template <typename Make>
auto fromAnswer(const QrSettings& settings, const paths::HandedPathRules& rules, Make make) -> decltype(make(settings)) {
    // A copy, so the caller's settings keep the path as typed.
    QrSettings handed = settings;
    handed.picture = paths::handedPicturePath(settings.picture, rules, &paths::existsOnDisk);
    // If "~/cat.png" resolves to another path, pictureName becomes "~/cat.png"; a name the caller
    // already set is kept.
    if (handed.picture != settings.picture && handed.pictureName.empty()) handed.pictureName = settings.picture;
    return make(handed);
}

}  // namespace

Result<void> makeColourQrFromAnswer(const QrSettings& settings, const paths::HandedPathRules& rules) {
    const auto made = fromAnswer(settings, rules, [](const QrSettings& s) -> Result<void> {
        // Only saveName decides: an animated picture still goes to makeColourQr when wantsGif
        // turns the name down.
        if (qrcode::wantsGif(s.saveName)) {
            if (auto animated = qrcode::makeAnimatedQr(s); !animated) return failure(animated.error());
            return {};
        }
        if (auto still = qrcode::makeColourQr(s); !still) return failure(still.error());
        return {};
    });
    if (made) return {};
    return failure(made.error());
}

Result<void> ColourQrGenerator::generate(const QrSettings& settings) {
    return makeColourQrFromAnswer(settings, paths::localHandedPathRules());
}

Result<std::string> ColourQrGenerator::generatePng(const QrSettings& settings) {
    return fromAnswer(settings, paths::localHandedPathRules(), [](const QrSettings& s) -> Result<std::string> {
        const auto made = qrcode::renderColourQr(s);
        if (!made) return failure(made.error());
        return picture::encodePng(made->image);
    });
}

Result<void> ColourQrGenerator::generateGif(const QrSettings& settings, const picture::ByteSink& write) {
    // Holding write by reference works because fromAnswer runs the lambda before it returns.
    return fromAnswer(settings, paths::localHandedPathRules(), [&write](const QrSettings& s) -> Result<void> {
        if (auto made = qrcode::writeAnimatedQr(s, write); !made) return failure(made.error());
        return {};
    });
}
// Called for its loading alone; the result is dropped, as prepare returns nothing.
void ColourQrGenerator::prepare() { [[maybe_unused]] const auto loaded = qrcode::verify::qrReaders(); }

std::uint64_t ColourQrGenerator::peakMemory(int side) const { return qrcode::peakMemory(side); }

}  // namespace tarvo::qrmaker
