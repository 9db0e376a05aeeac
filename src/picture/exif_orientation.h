#pragma once
// The one EXIF fact the generator needs: which way up a photo was taken.
#include <cstdint>
#include <span>

namespace tarvo::picture {

/// The orientation tag (1 to 8) of an EXIF block: a TIFF structure, with or without the
/// "Exif\0\0" that precedes it in a JPEG's APP1 segment. 1 (as stored) when the block is
/// missing, broken or holds no valid tag.
int exifOrientation(std::span<const std::uint8_t> block);

}  // namespace tarvo::picture
