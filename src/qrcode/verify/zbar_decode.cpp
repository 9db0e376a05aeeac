#include "qrcode/verify/zbar_decode.h"

// Read as C++, zbar.h puts its C interface in namespace zbar.
#include <zbar.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

struct ScannerFree {
    void operator()(zbar::zbar_image_scanner_t* s) const { zbar::zbar_image_scanner_destroy(s); }
};
struct ImageFree {
    void operator()(zbar::zbar_image_t* i) const { zbar::zbar_image_destroy(i); }
};

}  // namespace

extern "C" long tarvo_zbar_decode_qr(const unsigned char* grey, int width, int height, unsigned char* out,
                                     long capacity) {
    if (!grey || width <= 0 || height <= 0 || capacity < 0 || (capacity > 0 && !out)) return -2;
    try {
        // The image scanner only: zbar's processor would open windows and talk to D-Bus.
        const std::unique_ptr<zbar::zbar_image_scanner_t, ScannerFree> scanner(zbar::zbar_image_scanner_create());
        if (!scanner) return -2;
        zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
        zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
        // Text, as zbar's users see it: a code that zbar reads in the wrong character set must fail.
        zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 0);
        const std::unique_ptr<zbar::zbar_image_t, ImageFree> image(zbar::zbar_image_create());
        if (!image) return -2;
        zbar::zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
        zbar::zbar_image_set_size(image.get(), static_cast<unsigned>(width), static_cast<unsigned>(height));
        // zbar only reads the pixels; no clean-up handler, so they stay the caller's.
        zbar::zbar_image_set_data(image.get(), grey, static_cast<unsigned long>(width) * static_cast<unsigned long>(height),
                            nullptr);
        if (zbar::zbar_scan_image(scanner.get(), image.get()) <= 0) return -1;
        for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(image.get()); s; s = zbar::zbar_symbol_next(s)) {
            if (zbar::zbar_symbol_get_type(s) != zbar::ZBAR_QRCODE) continue;
            const long size = static_cast<long>(zbar::zbar_symbol_get_data_length(s));
            const char* data = zbar::zbar_symbol_get_data(s);
            if (size > 0 && !data) return -2;
            if (size > 0) std::memcpy(out, data, static_cast<std::size_t>(std::min(size, capacity)));
            return size;
        }
        return -1;
    } catch (...) {
        return -2;
    }
}
