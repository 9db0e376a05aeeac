#include "platform/qr_generator.h"

#include <string>
#include <utility>

#include "picture/png_write.h"
#include "qrcode/qr_make.h"
#include "qrcode/verify/decoders.h"

namespace tarvo::platform {

namespace {

/// Makes the code with the picture taken as handed over, by `make` (to a file or in memory).
template <typename Make>
auto fromAnswer(const QrSettings& settings, const paths::HandedPathRules& rules, Make make) -> decltype(make(settings)) {
    QrSettings handed = settings;
    handed.picture = paths::handedPicturePath(settings.picture, rules, &paths::existsOnDisk);
    auto made = make(handed);
    if (made) return made;
    std::string reason = made.error();
    // The reason names the file that was read; the user knows the path by what they typed.
    if (handed.picture != settings.picture) {
        if (const auto at = reason.find(handed.picture); at != std::string::npos)
            reason.replace(at, handed.picture.size(), settings.picture);
    }
    return failure(std::move(reason));
}

}  // namespace

Result<void> makeColourQrFromAnswer(const QrSettings& settings, const paths::HandedPathRules& rules) {
    const auto made = fromAnswer(settings, rules, [](const QrSettings& s) -> Result<void> {
        if (qrgen::wantsGif(s.saveName)) {
            if (auto animated = qrgen::makeAnimatedQr(s); !animated) return failure(animated.error());
            return {};
        }
        if (auto still = qrgen::makeColourQr(s); !still) return failure(still.error());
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
        const auto made = qrgen::renderColourQr(s);
        if (!made) return failure(made.error());
        return qrgen::encodePng(made->image);
    });
}

Result<void> ColourQrGenerator::generateGif(const QrSettings& settings, const qrgen::ByteSink& write) {
    return fromAnswer(settings, paths::localHandedPathRules(), [&write](const QrSettings& s) -> Result<void> {
        if (auto made = qrgen::writeAnimatedQr(s, write); !made) return failure(made.error());
        return {};
    });
}
void ColourQrGenerator::prepare() { [[maybe_unused]] const auto loaded = qrgen::qrReaders(); }

std::uint64_t ColourQrGenerator::peakMemory(int side) const { return qrgen::peakMemory(side); }

}  // namespace tarvo::platform
