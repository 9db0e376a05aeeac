#include "platform/windows/native.h"
#include "qrgen/qr_make.h"

namespace tarvo::platform::windows {

// The same portable generator as on Linux; paths are UTF-8 here and become wide inside it.
bool WinQrGenerator::generate(const QrSettings& settings, std::string* error) {
    return qrgen::makeColourQr(settings, error);
}

}  // namespace tarvo::platform::windows
