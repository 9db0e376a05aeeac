// Any bytes as a GIF picture: its first frame, and every frame laid over the last.
#include "picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tarvo::fuzz::readAnyBytes(tarvo::picture::PictureFormat::Gif, data, size);
    auto frames = tarvo::picture::openGifFramesInMemory(std::span<const std::uint8_t>(data, size));
    if (!frames) {
        if (frames.error().empty()) std::abort();
        return 0;
    }
    const int count = (*frames)->count();
    if (count < 1 || count > tarvo::picture::kMaxGifFrames) std::abort();
    for (int i = 0; i < count; ++i) {
        tarvo::fuzz::CheckingSink sink;
        const auto delay = (*frames)->next(sink);
        if (!delay) {
            if (delay.error().empty()) std::abort();
            break;
        }
        if (!sink.complete() || *delay < 0) std::abort();
    }
    return 0;
}
