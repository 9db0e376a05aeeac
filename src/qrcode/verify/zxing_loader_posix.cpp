// Loads the decoder module on first use: it brings the C++ shared libraries of the decoders with
// it, which would otherwise be loaded (and cost start-up time) on every run.
#include <string>
#include <vector>

#include "platform/posix/loaded_once.h"
#include "platform/posix/program.h"
#include "qrcode/verify/decoders.h"
#include "qrcode/verify/zbar_decode.h"
#include "qrcode/verify/zxing_decode.h"

namespace tarvo::qrcode::verify {

namespace {

tarvo_zxing_decode_qr_fn zxingDecode = nullptr;

long zxingGrey(const unsigned char* grey, int width, int height, unsigned char* out, long capacity) {
    return zxingDecode(grey, width, height, 1, out, capacity);
}

struct Module {
    std::vector<Reader> readers;
    std::string error;
    bool lackedMemory = false;  // worth trying again once memory is free

    Module() {
        auto opened = platform::posix::SharedLibrary::openOwnModule(TARVO_ZXING_MODULE_NAME);
        if (!opened) {
            lackedMemory = platform::posix::loaderLackedMemory(opened.error());
            error = lackedMemory ? "内存不足，无法加载二维码识别模块 " TARVO_ZXING_MODULE_NAME "，无法检验生成的图片"
                                 : "无法加载二维码识别模块 " TARVO_ZXING_MODULE_NAME "（" + opened.error() +
                                       "），无法检验生成的图片";
            return;
        }
        const auto zxing = opened->function<tarvo_zxing_decode_qr_fn>("tarvo_zxing_decode_qr");
        const auto zbar = opened->function<tarvo_zbar_decode_qr_fn>("tarvo_zbar_decode_qr");
        if (!zxing || !zbar) {
            error = "二维码识别模块 " TARVO_ZXING_MODULE_NAME " 不完整，无法检验生成的图片";
            return;
        }
        // Never unloaded: C++ libraries unloaded while their exit-time clean-up is registered crash.
        opened->stayLoaded();
        zxingDecode = *zxing;
        readers = {{"ZXing", &zxingGrey}, {"zbar", *zbar}};
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    bool works() const { return !readers.empty(); }
};

}  // namespace

Result<std::span<const Reader>> qrReaders() {
    static platform::posix::LoadedOnce<Module> module;
    return module.with([](const Module& loaded) -> Result<std::span<const Reader>> {
        if (!loaded.works()) return failure(loaded.error);
        return std::span<const Reader>(loaded.readers);
    });
}

}  // namespace tarvo::qrcode::verify
