#include "qrcode/verify/zxing_decode.h"

#define ZX_USE_UTF8 1
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <string>

extern "C" long tarvo_zxing_decode_qr(const unsigned char* pixels, int width, int height, int channels,
                                      unsigned char* out, long capacity) {
    if (!pixels || width <= 0 || height <= 0 || (channels != 1 && channels != 3) || capacity < 0 ||
        (capacity > 0 && !out))
        return -2;
    // Nothing may unwind into the caller: it may be C, or use another copy of the C++ runtime.
    try {
        const ZXing::ImageView view(pixels, width, height,
                                    channels == 1 ? ZXing::ImageFormat::Lum : ZXing::ImageFormat::RGB);
        // No extra effort: a code that needs the decoder's harder tries would fail on many phones.
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode).setTryHarder(false).setTryRotate(false);
        const ZXing::Result result = ZXing::ReadBarcode(view, hints);
        if (!result.isValid()) return -1;
        // The text, not the bytes: a code that ZXing reads in the wrong character set must fail.
        const std::string text = result.text();
        const long size = static_cast<long>(text.size());
        std::copy_n(text.begin(), std::min(size, capacity), out);
        return size;
    } catch (...) {
        return -2;
    }
}
