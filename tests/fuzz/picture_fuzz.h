#pragma once
// What every picture reader must hold to on any bytes: no crash, over-read or runaway memory;
// a refusal says why; what it accepts comes as one begin and then every row, in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "picture/picture_io.h"

namespace tarvo::fuzz {

class CheckingSink final : public picture::RowSink {
public:
    void begin(int width, int height) override {
        if (begun_ || width <= 0 || height <= 0 ||
            static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > picture::kMaxPicturePixels)
            std::abort();
        begun_ = true;
        width_ = width;
        height_ = height;
    }
    void row(int y, const std::uint8_t* rgb) override {
        if (!begun_ || y != next_ || y >= height_) std::abort();
        // Touch the whole row: an over-read shows under AddressSanitizer.
        unsigned sum = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(width_) * 3; ++i) sum += rgb[i];
        asm volatile("" : : "r"(sum));  // keeps the reads
        ++next_;
    }
    bool complete() const { return begun_ && next_ == height_; }

private:
    bool begun_ = false;
    int width_ = 0, height_ = 0, next_ = 0;
};

/// Runs the format's reader over the bytes, scaled as the generator asks and, for the first byte's
/// choice, at full size too.
inline int readAnyBytes(picture::PictureFormat format, const std::uint8_t* data, std::size_t size) {
    for (int wanted : {64, 0}) {
        CheckingSink sink;
        const auto read = picture::readPictureBytes(format, std::span<const std::uint8_t>(data, size), sink, wanted);
        if (read && !sink.complete()) std::abort();
        if (!read && read.error().empty()) std::abort();
        if (size == 0 || data[0] % 2) break;
    }
    return 0;
}

}  // namespace tarvo::fuzz
