#pragma once
// Small PNG pictures made on the spot, in every layout a user's picture may have.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "picture/image.h"
#include "scratch.h"

namespace tarvo::testing {

/// One PNG layout to write: libpng colour type and bit depth, Adam7 or not.
struct PngLayout {
    int colorType;  // PNG_COLOR_TYPE_*
    int bitDepth;
    bool interlaced = false;
    std::vector<std::uint8_t> palette;  // RGB triples, for palette images
    std::vector<std::uint8_t> paletteAlpha;  // tRNS entries for palette images
    bool greyOrRgbKey = false;  // write a tRNS colour key (the sample value keyValue)
    std::uint16_t keyValue = 0;
};

/// Writes raw samples (already in the layout's format, big-endian for 16 bits, packed rows for
/// depths below 8) as a PNG. Throws on failure.
void writeRawPng(const std::filesystem::path& path, int width, int height, const PngLayout& layout,
                 const std::vector<std::uint8_t>& samples);

/// 8-bit RGBA picture from a colour function, written as RGBA (alpha kept) or RGB.
using ColourAt = std::function<std::uint32_t(int x, int y)>;  // 0xRRGGBBAA
void writeColourPng(const std::filesystem::path& path, int width, int height, const ColourAt& colour,
                    bool withAlpha = false, int bitDepth = 8, bool interlaced = false);

/// The worst picture for a code with a picture worked in: the bare module pattern (8 px a
/// module, version 1) of another text. Returns that pattern's version.
int writeOtherCodePicture(const std::filesystem::path& path, const std::string& otherText);

/// The fixture pictures the round trips run over.
enum class Fixture { Dark, Light, Busy, Transparent, Palette, SixteenBit };
std::string fixtureName(Fixture f);
/// Writes the fixture of about side × side pixels (not square, to exercise cropping).
void writeFixture(const std::filesystem::path& path, Fixture f, int side = 96);

}  // namespace tarvo::testing
