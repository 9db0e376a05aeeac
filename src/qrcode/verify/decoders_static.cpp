// The readers linked into a static program (Windows): whichever of them the build found.
#include "qrcode/verify/decoders.h"

#include <vector>

#ifdef TARVO_HAVE_ZXING
#include "qrcode/verify/zxing_decode.h"
#endif
#ifdef TARVO_HAVE_ZBAR
#include "qrcode/verify/zbar_decode.h"
#endif

namespace tarvo::qrgen {

namespace {

#ifdef TARVO_HAVE_ZXING
// Supplies the extra argument tarvo_zxing_decode_qr takes, so that the call fits the ReadQr
// signature.
long zxingGrey(const unsigned char* grey, int width, int height, unsigned char* out, long capacity) {
    return tarvo_zxing_decode_qr(grey, width, height, 1, out, capacity);
}
#endif

// The order matters: callers identify a reader by its index in this list.
std::vector<Reader> linkedReaders() {
    std::vector<Reader> readers;
#ifdef TARVO_HAVE_ZXING
    readers.push_back({"ZXing", &zxingGrey});
#endif
#ifdef TARVO_HAVE_ZBAR
    readers.push_back({"zbar", &tarvo_zbar_decode_qr});
#endif
    return readers;
}

}  // namespace

Result<std::span<const Reader>> qrReaders() {
    // Built once and static, because the returned span only points into this vector and must stay
    // valid after the call.
    static const std::vector<Reader> readers = linkedReaders();
    if (readers.empty()) return failure("本程序版本不含二维码识别组件，无法检验生成的图片");
    return std::span<const Reader>(readers);
}

}  // namespace tarvo::qrgen
