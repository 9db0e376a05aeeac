#include "platform/qr_generator.h"

#include "platform/handed_path.h"
#include "qrcode/qr_make.h"

namespace tarvo::platform {

bool makeColourQrFromAnswer(const QrSettings& settings, const HandedPathRules& rules, std::string* error) {
    QrSettings handed = settings;
    handed.picture = handedPicturePath(settings.picture, rules, &existsOnDisk);
    if (qrgen::makeColourQr(handed, error)) return true;
    // The reason names the file that was read; the user knows the path by what they typed.
    if (error && handed.picture != settings.picture) {
        if (const auto at = error->find(handed.picture); at != std::string::npos)
            error->replace(at, handed.picture.size(), settings.picture);
    }
    return false;
}

bool ColourQrGenerator::generate(const QrSettings& settings, std::string* error) {
    return makeColourQrFromAnswer(settings, localHandedPathRules(), error);
}

}  // namespace tarvo::platform
