// Any bytes as the user's picture: reading never crashes, over-reads or eats all memory, and a
// picture that reads is worked into a code that scans.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "qrgen/png_io.h"
#include "qrgen/qr_make.h"

namespace {

const std::filesystem::path& picturePath() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tarvo-png-fuzz-" + std::to_string(getpid()) + ".png");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(picturePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    tarvo::qrgen::RgbImage image;
    std::string error;
    if (!tarvo::qrgen::readPng(picturePath(), &image, &error)) {
        if (error.empty()) std::abort();  // every refusal says why
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 ||
        static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height) >
            tarvo::qrgen::kMaxPicturePixels)
        std::abort();
    // The whole generator on pictures small enough to keep the fuzzer quick.
    if (static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height) <= 256 * 256) {
        tarvo::platform::QrSettings settings;
        settings.words = "https://example.com/tarvo?q=1";
        settings.picture = picturePath().string();
        tarvo::qrgen::MadeQr made;
        if (!tarvo::qrgen::renderColourQr(settings, &made, &error)) std::abort();
    }
    return 0;
}
