#include "qrgen/qr_check.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "qrgen/resample.h"
#include "qrgen/zxing_decode.h"

namespace tarvo::qrgen {

bool decodesTo(const RgbImage& image, std::string_view bytes) {
    if (image.width <= 0 || image.height <= 0) return false;
    std::string error;
    const auto decode = zxingDecoder(&error);
    // Without a decoder nothing can be proved: an image that may not scan must not be saved, and
    // "does not scan" would be the wrong reason. The generator turns this into its error message.
    if (!decode) throw std::runtime_error(error + "，未保存");
    // Room for the expected content only: a longer one is a mismatch whatever it holds.
    std::string got(bytes.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(got.data());
    const long size = decode(image.pixels.data(), image.width, image.height, 3, out, static_cast<long>(got.size()));
    return size >= 0 && static_cast<std::size_t>(size) == bytes.size() &&
           std::equal(bytes.begin(), bytes.end(), got.begin());
}

bool scansAs(const RgbImage& image, int modulesAcross, std::string_view bytes) {
    if (!decodesTo(image, bytes)) return false;
    const int far = static_cast<int>(std::lround(modulesAcross * kFarPixelsPerModule));
    if (far >= image.width) return true;
    return decodesTo(resampleRegion(image, 0, 0, image.width, image.height, far, far), bytes);
}

}  // namespace tarvo::qrgen
