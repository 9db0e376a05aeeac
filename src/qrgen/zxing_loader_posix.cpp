// Loads the decoder module on first use: it brings the C++ shared libraries of the decoders with
// it, which would otherwise be loaded (and cost start-up time) on every run.
#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "qrgen/decoders.h"
#include "qrgen/zbar_decode.h"
#include "qrgen/zxing_decode.h"

namespace tarvo::qrgen {

namespace {

/// The folder of the running program, with a trailing slash; empty when it can't be read.
std::string programFolder() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
    path.resize(static_cast<size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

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
        // Beside the program when installed; the build folder for the tests and benchmarks.
        std::string why;  // the first failure: beside the program is where it belongs
        for (const std::string& folder : {programFolder(), std::string(TARVO_ZXING_MODULE_DIR "/")}) {
            if (folder.size() <= 1) continue;
            handle = dlopen((folder + TARVO_ZXING_MODULE_NAME).c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle) break;
            const char* reason = dlerror();
            if (why.empty() && reason) why = reason;
        }
        if (!handle) {
            error = "无法加载二维码识别模块 " TARVO_ZXING_MODULE_NAME "（" + why + "），无法检验生成的图片";
            return;
        }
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

const std::vector<Reader>& qrReaders(std::string* error) {
    if (module().readers.empty() && error) *error = module().error;
    return module().readers;
}

}  // namespace tarvo::qrgen
