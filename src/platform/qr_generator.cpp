#include "platform/qr_generator.h"

#include <string>
#include <utility>

#include "qrcode/qr_make.h"

namespace tarvo::platform {

Result<void> makeColourQrFromAnswer(const QrSettings& settings, const paths::HandedPathRules& rules) {
    QrSettings handed = settings;
    handed.picture = paths::handedPicturePath(settings.picture, rules, &paths::existsOnDisk);
    const auto made = qrgen::makeColourQr(handed);
    if (made) return {};
    std::string reason = made.error();
    // The reason names the file that was read; the user knows the path by what they typed.
    if (handed.picture != settings.picture) {
        if (const auto at = reason.find(handed.picture); at != std::string::npos)
            reason.replace(at, handed.picture.size(), settings.picture);
    }
    return failure(std::move(reason));
}

Result<void> ColourQrGenerator::generate(const QrSettings& settings) {
    return makeColourQrFromAnswer(settings, paths::localHandedPathRules());
}

}  // namespace tarvo::platform
