#pragma once
// Reading the picture a user has, whatever its format: the file's first bytes pick the reader.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "picture/image.h"
#include "result.h"

namespace tarvo::picture {

/// Largest picture accepted, in pixels: a tiny compressed file can claim a huge image. The
/// readers stream or decode scaled down, so the limit guards time rather than memory.
constexpr std::uint64_t kMaxPicturePixels = 200'000'000;

/// Widest picture accepted, in pixels: a decoder holds a few whole rows, so a row's width is
/// what bounds its memory (a PNG row of this width in 16-bit RGBA is 8 MB).
constexpr std::uint64_t kMaxPictureWidth = 1'000'000;

/// Reads the PNG, JPEG, GIF (first frame), BMP or WebP picture at a path typed as UTF-8, told
/// apart by content, and hands it to the sink as 8-bit RGB rows top to bottom: upright by its EXIF
/// orientation, transparent parts over white. The picture may come scaled down as long as its shorter side stays at least
/// wantedSide (0: full size). Pictures over kMaxPicturePixels are refused before any pixel is
/// decoded, as are pictures wider than kMaxPictureWidth. A failure carries the Chinese reason (the
/// sink may then have had some rows). A path that no file can have is answered as a missing
/// picture. The reasons name the picture `name` (empty: its path).
Result<void> readPictureRows(const std::string& utf8Path, RowSink& sink, int wantedSide, const std::string& name = {});

/// Most frames of an animated GIF that is made into an animated code: each frame is made and
/// proven as a code of its own.
constexpr int kMaxGifFrames = 500;

/// Largest screen of an animated GIF, in pixels: its frames are laid over one another on a
/// canvas held whole (with a copy for frames that are undone), 3 bytes a pixel.
constexpr std::uint64_t kMaxAnimationPixels = 16'000'000;

/// A picture read one frame at a time: an animated GIF's frames as a viewer shows them, each
/// laid over what the ones before left (by their disposal), transparent parts over white; any
/// other picture is one frame, read as readPictureRows reads it.
class PictureFrames {
public:
    virtual ~PictureFrames() = default;
    /// How many frames next() hands out (1 for a still picture).
    virtual int count() const = 0;
    /// How often the animation repeats (0: for ever); nullopt when the picture does not say
    /// (played once).
    virtual std::optional<int> loops() const = 0;
    /// The next frame, whole, to the sink top to bottom; gives its delay in hundredths of a
    /// second. A failure carries the Chinese reason.
    virtual Result<int> next(RowSink& sink) = 0;
};

/// Opens the picture at a path typed as UTF-8 for reading its frames, with the refusals of
/// readPictureRows, and for a GIF also those of more than kMaxGifFrames frames or a screen over
/// kMaxAnimationPixels. Frames of a still picture may come scaled down as readPictureRows's do.
/// The reasons name the picture `name` (empty: its path).
Result<std::unique_ptr<PictureFrames>> openPictureFrames(const std::string& utf8Path, int wantedSide,
                                                         const std::string& name = {});

/// The frames of a GIF's bytes in memory, which must outlive them (for the fuzz targets).
Result<std::unique_ptr<PictureFrames>> openGifFramesInMemory(std::span<const std::uint8_t> bytes);

/// The formats read, each by a reader of its own.
enum class PictureFormat { Png, Jpeg, Gif, Bmp, Webp };

/// Bytes in memory handed to one format's reader, whatever they start with: what reading by
/// content does once the format is told, for callers that pick the reader themselves (the fuzz
/// targets).
Result<void> readPictureBytes(PictureFormat format, std::span<const std::uint8_t> bytes, RowSink& sink,
                              int wantedSide);

/// The whole picture at full size, into memory.
Result<RgbImage> readPicture(const std::filesystem::path& path);

}  // namespace tarvo::picture
