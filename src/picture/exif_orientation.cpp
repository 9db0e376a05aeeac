#include "picture/exif_orientation.h"

#include <cstring>

namespace tarvo::picture {

int exifOrientation(std::span<const std::uint8_t> block) {
    if (block.size() >= 6 && std::memcmp(block.data(), "Exif\0\0", 6) == 0) block = block.subspan(6);
    if (block.size() < 8) return 1;
    const bool little = block[0] == 'I' && block[1] == 'I';
    if (!little && !(block[0] == 'M' && block[1] == 'M')) return 1;
    auto u16 = [&](std::size_t at) -> std::uint32_t {
        return little ? block[at] | block[at + 1] << 8 : block[at] << 8 | block[at + 1];
    };
    auto u32 = [&](std::size_t at) -> std::uint32_t { return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2); };
    if (u16(2) != 42) return 1;
    // The orientation lives in the first directory; offsets count from the TIFF header.
    const std::uint32_t ifd = u32(4);
    if (ifd < 8 || ifd > block.size() - 2) return 1;
    const std::uint32_t entries = u16(ifd);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t entry = ifd + 2 + static_cast<std::size_t>(i) * 12;
        if (entry + 12 > block.size()) return 1;
        if (u16(entry) != 0x0112) continue;
        const std::uint32_t type = u16(entry + 2);
        if (u32(entry + 4) < 1) return 1;
        // SHORT, as the standard says; some writers use LONG. Either fits in the entry itself.
        const std::uint32_t value = type == 3 ? u16(entry + 8) : type == 4 ? u32(entry + 8) : 0;
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

}  // namespace tarvo::picture
