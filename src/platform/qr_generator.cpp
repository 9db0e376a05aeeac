#include "platform/qr_generator.h"

#include <string>
#include <utility>

#include "platform/handed_path.h"
#include "qrcode/qr_make.h"

namespace tarvo::platform {

Result<void> makeColourQrFromAnswer(const QrSettings& settings, const HandedPathRules& rules) {
    QrSettings handed = settings;
    handed.picture = handedPicturePath(settings.picture, rules, &existsOnDisk);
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
    return makeColourQrFromAnswer(settings, localHandedPathRules());
}

}  // namespace tarvo::platform
