// Any bytes as an EXIF block: the orientation is always one of the eight, and reading never
// strays outside the block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "picture/exif_orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int orientation = tarvo::picture::exifOrientation(std::span<const std::uint8_t>(data, size));
    if (orientation < 1 || orientation > 8) std::abort();
    return 0;
}
