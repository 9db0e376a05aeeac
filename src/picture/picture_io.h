#pragma once
// Reading the picture a user has, whatever its format: the file's first bytes pick the reader.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "picture/image.h"
#include "result.h"

namespace tarvo::qrgen {

/// Largest picture accepted, in pixels: a tiny compressed file can claim a huge image. The
/// readers stream or decode scaled down, so the limit guards time rather than memory.
constexpr std::uint64_t kMaxPicturePixels = 200'000'000;

/// Widest picture accepted, in pixels: a decoder holds a few whole rows, so a row's width is
/// what bounds its memory (a PNG row of this width in 16-bit RGBA is 8 MB).
constexpr std::uint64_t kMaxPictureWidth = 1'000'000;

/// The formats read, as the messages list them.
inline constexpr const char* kPictureFormats = "PNG、JPG、GIF、BMP、WebP";

/// Reads the PNG, JPEG, GIF (first frame), BMP or WebP picture at a path typed as UTF-8, told
/// apart by content, and hands it to the sink as 8-bit RGB rows top to bottom: upright by its EXIF
/// orientation, transparent parts over white. The picture may come scaled down as long as its shorter side stays at least
/// wantedSide (0: full size). Pictures over kMaxPicturePixels are refused before any pixel is
/// decoded, as are pictures wider than kMaxPictureWidth. A failure carries the Chinese reason (the
/// sink may then have had some rows). A path that no file can have is answered as a missing
/// picture.
Result<void> readPictureRows(const std::string& utf8Path, RowSink& sink, int wantedSide);

/// The formats read, each by a reader of its own.
enum class PictureFormat { Png, Jpeg, Gif, Bmp, Webp };

/// Bytes in memory handed to one format's reader, whatever they start with: what reading by
/// content does once the format is told, for callers that pick the reader themselves (the fuzz
/// targets).
Result<void> readPictureBytes(PictureFormat format, std::span<const std::uint8_t> bytes, RowSink& sink,
                              int wantedSide);

/// The whole picture at full size, into memory.
Result<RgbImage> readPicture(const std::filesystem::path& path);

}  // namespace tarvo::qrgen
