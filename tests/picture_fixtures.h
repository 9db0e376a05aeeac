#pragma once
// Small pictures in every format the generator reads, made on the spot with the formats' own
// encoders (BMP by hand), so no binary fixture is kept.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "picture/image.h"

namespace tarvo::testing {

using Bytes = std::vector<std::uint8_t>;

/// An EXIF block ("Exif\0\0" and a TIFF header) whose first directory holds the orientation.
Bytes exifWithOrientation(int orientation, bool bigEndian = false);

enum class JpegKind { Colour, Progressive, Grey, Cmyk, Ycck };
/// image as a JPEG of the given kind (Grey keeps the red channel; Cmyk and Ycck are Adobe-style
/// inverted inks); exif, when given, goes in an APP1 segment.
Bytes encodeJpeg(const picture::RgbImage& image, JpegKind kind = JpegKind::Colour, int quality = 95,
                 const Bytes& exif = {});

/// A GIF of one frame: indices into palette (RGB triples); transparent < 0 for none. Extra
/// frames after the first one repeat it in another colour.
Bytes encodeGif(int width, int height, const Bytes& indices, const Bytes& palette, int transparent = -1,
                bool interlaced = false, int extraFrames = 0);

/// One frame of an animated GIF: indices into the file's palette over an area of the screen.
struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    Bytes indices;
    int delay = 0;          // hundredths of a second
    int disposal = 0;       // as the graphics control block names it (0-3)
    int transparent = -1;   // < 0: none
    bool interlaced = false;
};

/// An animated GIF of these frames over a global palette; loops < 0 writes no repeat block.
Bytes encodeGifFrames(int width, int height, const Bytes& palette, const std::vector<GifFrame>& frames, int loops = 0);

/// A palette of 6 × 6 × 6 evenly spaced colours, and an image's pixels as the nearest of them.
Bytes cubePalette();
Bytes cubeIndices(const picture::RgbImage& image);

/// A picture that moves: a colour gradient and a disc, both shifted by `frame` (of `frames`).
picture::RgbImage movingPicture(int side, int frame, int frames);

/// An animated GIF of `frames` frames of movingPicture, each shown for `delay`.
Bytes movingGif(int side, int frames, int delay, int loops = 0);

/// RGBA pixels as WebP, lossy or lossless; exif, when given, goes in an EXIF chunk of the
/// extended format.
Bytes encodeWebp(int width, int height, const Bytes& rgba, bool lossless, const Bytes& exif = {});

/// RGB image to RGBA, opaque.
Bytes opaque(const picture::RgbImage& image);

/// Four flat quadrants: top left red, top right green, bottom left blue, bottom right white.
picture::RgbImage quadrants(int width, int height);

void writeBytes(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace tarvo::testing
