// The readers linked into a static program (Windows): the same two the Linux module holds, in
// the same order, so that the battery takes the same decisions on both.
#include "qrcode/verify/decoders.h"

#include <array>

#include "qrcode/verify/zbar_decode.h"
#include "qrcode/verify/zxing_decode.h"

namespace tarvo::qrcode::verify {

namespace {

long zxingGrey(const unsigned char* grey, int width, int height, unsigned char* out, long capacity) {
    return tarvo_zxing_decode_qr(grey, width, height, 1, out, capacity);
}

constexpr std::array<Reader, 2> kLinked = {{{"ZXing", &zxingGrey}, {"zbar", &tarvo_zbar_decode_qr}}};

}  // namespace

Result<std::span<const Reader>> qrReaders() { return std::span<const Reader>(kLinked); }

}  // namespace tarvo::qrcode::verify
