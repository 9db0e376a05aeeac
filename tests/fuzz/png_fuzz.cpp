// Any bytes as the user's picture: reading never crashes, over-reads or eats all memory, and a
// picture that reads is worked into a code that scans.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "picture_fuzz.h"
#include "qrcode/qr_make.h"

namespace {

const std::filesystem::path& picturePath() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tarvo-png-fuzz-" + std::to_string(getpid()) + ".png");
    return path;
}

// Remembers the size of what was read.
class SizeSink final : public tarvo::picture::RowSink {
public:
    int width = 0, height = 0;
    void begin(int w, int h) override { width = w, height = h; }
    void row(int, const std::uint8_t*) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tarvo::fuzz::readAnyBytes(tarvo::picture::PictureFormat::Png, data, size);

    SizeSink sink;
    if (!tarvo::picture::readPictureBytes(tarvo::picture::PictureFormat::Png, std::span<const std::uint8_t>(data, size),
                                          sink, 0))
        return 0;
    // The whole generator on pictures small enough to keep the fuzzer quick.
    if (static_cast<std::uint64_t>(sink.width) * static_cast<std::uint64_t>(sink.height) <= 256 * 256) {
        {
            std::ofstream out(picturePath(), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        tarvo::qrcode::QrSettings settings;
        settings.words = "https://example.com/tarvo?q=1";
        settings.picture = picturePath().string();
        if (!tarvo::qrcode::renderColourQr(settings)) std::abort();
    }
    return 0;
}
