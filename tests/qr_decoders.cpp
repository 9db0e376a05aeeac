/*
 * Reads a QR code back out of an RGB image with zbar: the pixels become a grey plane, a scanner
 * limited to QR codes searches it, and the first symbol's bytes are copied out.
 */
#include "qr_decoders.h"

#include <zbar.h>

#include <memory>
#include <vector>

namespace tarvo::testing {

using namespace zbar;

std::optional<std::string> zbarDecode(const picture::RgbImage& image) {
    std::vector<unsigned char> grey(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (std::size_t i = 0; i < grey.size(); ++i) {
        const auto* p = &image.pixels[i * 3];
        // The weights add up to 256 and the 128 rounds, so white stays 255 and pure red gives (77
        // * 255 + 128) >> 8 = 77.
        grey[i] = static_cast<unsigned char>((77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8);
    }
    std::unique_ptr<zbar_image_scanner_t, decltype(&zbar_image_scanner_destroy)> scanner(zbar_image_scanner_create(),
                                                                                          zbar_image_scanner_destroy);
    // All symbologies go off before QR goes on; in the other order this call would switch QR off
    // again.
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    // Bytes as they are in the symbol, with no guess at a character set.
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    std::unique_ptr<zbar_image_t, decltype(&zbar_image_destroy)> zimage(zbar_image_create(), zbar_image_destroy);
    zbar_image_set_format(zimage.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(zimage.get(), static_cast<unsigned>(image.width), static_cast<unsigned>(image.height));
    // The null handler leaves the buffer owned by grey, which is declared before zimage and so
    // outlives it.
    zbar_image_set_data(zimage.get(), grey.data(), grey.size(), nullptr);
    if (zbar_scan_image(scanner.get(), zimage.get()) <= 0) return std::nullopt;
    const zbar_symbol_t* symbol = zbar_image_first_symbol(zimage.get());
    if (!symbol) return std::nullopt;
    return std::string(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
}

}  // namespace tarvo::testing
