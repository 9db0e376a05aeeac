// Loads the decoder module on first use: it brings the C++ shared libraries of the decoders with
// it, which would otherwise be loaded (and cost start-up time) on every run.
#include <dlfcn.h>

#include <string>
#include <vector>

#include "platform/posix/own_module.h"
#include "qrcode/verify/decoders.h"
#include "qrcode/verify/zbar_decode.h"
#include "qrcode/verify/zxing_decode.h"

namespace tarvo::qrgen {

namespace {

tarvo_zxing_decode_qr_fn zxingDecode = nullptr;

long zxingGrey(const unsigned char* grey, int width, int height, unsigned char* out, long capacity) {
    return zxingDecode(grey, width, height, 1, out, capacity);
}

struct Module {
    void* handle = nullptr;
    tarvo_zxing_decode_qr_fn decode = nullptr;
    std::vector<Reader> readers;
    std::string error;

    Module() {
        const auto opened = platform::posix::openOwnModule(TARVO_ZXING_MODULE_NAME);
        if (!opened) {
            error = "无法加载二维码识别模块 " TARVO_ZXING_MODULE_NAME "（" + opened.error() + "），无法检验生成的图片";
            return;
        }
        handle = *opened;
        decode = reinterpret_cast<tarvo_zxing_decode_qr_fn>(dlsym(handle, "tarvo_zxing_decode_qr"));
        const auto zbar = reinterpret_cast<tarvo_zbar_decode_qr_fn>(dlsym(handle, "tarvo_zbar_decode_qr"));
        if (!decode || !zbar) {
            error = "二维码识别模块 " TARVO_ZXING_MODULE_NAME " 不完整，无法检验生成的图片";
            decode = nullptr;
            dlclose(handle);
            handle = nullptr;
            return;
        }
        zxingDecode = decode;
        readers = {{"ZXing", &zxingGrey}, {"zbar", zbar}};
    }
    // Never unloaded: C++ libraries unloaded while their exit-time clean-up is registered crash.
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
};

const Module& module() {
    static const Module loaded;
    return loaded;
}

}  // namespace

Result<std::span<const Reader>> qrReaders() {
    if (module().readers.empty()) return failure(module().error);
    return std::span<const Reader>(module().readers);
}

}  // namespace tarvo::qrgen
