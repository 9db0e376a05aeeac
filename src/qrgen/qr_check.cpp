#include "qrgen/qr_check.h"

#define ZX_USE_UTF8 1
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>

#include "qrgen/resample.h"

namespace tarvo::qrgen {

bool decodesTo(const RgbImage& image, std::string_view bytes) {
    if (image.width <= 0 || image.height <= 0) return false;
    const ZXing::ImageView view(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::RGB);
    // No extra effort: a code that needs the decoder's harder tries would fail on many phones.
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode).setTryHarder(false).setTryRotate(false);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) return false;
    const auto& got = result.bytes();
    return got.size() == bytes.size() &&
           std::equal(got.begin(), got.end(), reinterpret_cast<const unsigned char*>(bytes.data()));
}

bool scansAs(const RgbImage& image, int modulesAcross, std::string_view bytes) {
    if (!decodesTo(image, bytes)) return false;
    const int far = static_cast<int>(std::lround(modulesAcross * kFarPixelsPerModule));
    if (far >= image.width) return true;
    return decodesTo(resampleRegion(image, 0, 0, image.width, image.height, far, far), bytes);
}

}  // namespace tarvo::qrgen
