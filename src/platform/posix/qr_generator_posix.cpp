#include "platform/posix/native.h"
#include "qrgen/qr_make.h"

namespace tarvo::platform::posix {

bool PosixQrGenerator::generate(const QrSettings& settings, std::string* error) {
    return qrgen::makeColourQr(settings, error);
}

}  // namespace tarvo::platform::posix
