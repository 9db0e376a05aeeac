#pragma once
// The readers behind readPictureRows, one per format, and what they share. Internal to the
// picture library: callers outside it, the fuzz targets too, go through picture_io.h.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/regular_file.h"
#include "picture/image.h"
#include "picture/picture_io.h"
#include "result.h"

namespace tarvo::picture {

/// The bytes of a picture file, read in order with an occasional jump.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    /// Up to n bytes into buffer; fewer only at the end or on a read error.
    virtual std::size_t read(void* buffer, std::size_t n) = 0;
    /// Moves to an absolute offset; fails when it lies past the end or the system refuses.
    virtual Result<void> seek(std::uint64_t offset) = 0;
    /// Length of the whole file.
    virtual std::uint64_t size() const = 0;
};

/// A regular file opened for reading; refusal() tells why it did not open.
class FileSource final : public ByteSource {
public:
    explicit FileSource(const std::filesystem::path& path);
    std::optional<files::FileRefusal> refusal() const { return refusal_; }
    std::size_t read(void* buffer, std::size_t n) override;
    Result<void> seek(std::uint64_t offset) override;
    std::uint64_t size() const override { return file_.size(); }

private:
    files::ReadFile file_;
    std::optional<files::FileRefusal> refusal_;
};

/// Bytes already in memory, not copied.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t read(void* buffer, std::size_t n) override;
    Result<void> seek(std::uint64_t offset) override;
    std::uint64_t size() const override { return bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

/// What a reader is handed besides the bytes.
struct PictureRequest {
    /// The reader may scale the picture down, keeping its shorter side at least this (0: full size).
    int wantedSide = 0;
    /// The picture's path as shown in messages.
    std::string name;
};

/// Each reader starts at offset 0 of the source and feeds the sink top to bottom, upright, over
/// white, or fail with a Chinese reason; the sink may then have had some rows.
Result<void> readPngPicture(ByteSource& source, RowSink& sink, const PictureRequest& request);
Result<void> readJpegPicture(ByteSource& source, RowSink& sink, const PictureRequest& request);
Result<void> readGifPicture(ByteSource& source, RowSink& sink, const PictureRequest& request);
Result<void> readBmpPicture(ByteSource& source, RowSink& sink, const PictureRequest& request);
Result<void> readWebpPicture(ByteSource& source, RowSink& sink, const PictureRequest& request);

/// An animated GIF's frames over a source positioned anywhere; the source is read to its end once
/// to count the frames before the first is decoded.
Result<std::unique_ptr<PictureFrames>> openGifFrames(std::unique_ptr<ByteSource> source, const std::string& name);

/// Fails with the size guard's message when width × height is over kMaxPicturePixels or the
/// width over kMaxPictureWidth.
Result<void> pictureSizeAllowed(std::uint64_t width, std::uint64_t height);

/// The whole-number factor a picture may be shrunk by, keeping its shorter side at least
/// wantedSide (1 when wantedSide is 0).
int shrinkFactor(std::uint64_t width, std::uint64_t height, int wantedSide);

/// For pixels that arrive out of order (interlaced pictures): each factor × factor block of
/// the picture is averaged into one pixel, so only the shrunk picture is held.
class ShrinkCanvas {
public:
    ShrinkCanvas(int width, int height, int factor);
    /// count pixels of picture row y, at columns x0, x0 + step, …
    void add(int y, int x0, int step, const std::uint8_t* rgb, int count);
    /// The shrunk picture, to the sink top to bottom.
    void deliver(RowSink& sink) const;

private:
    int width_, height_, factor_, outWidth_, outHeight_;
    std::vector<std::uint8_t> bytes_;  // factor 1: the pixels as they are
    std::vector<std::uint32_t> sums_;  // otherwise: per output pixel and channel
};

/// Holds a (small) picture and hands it on turned upright by an EXIF orientation (1 to 8).
class OrientingSink final : public RowSink {
public:
    OrientingSink(RowSink& target, int orientation) : target_(target), orientation_(orientation) {}
    void begin(int width, int height) override;
    void row(int y, const std::uint8_t* rgb) override;
    /// Feeds the target; call once every row is in.
    void finish();

private:
    RowSink& target_;
    int orientation_;
    WholeImage held_;
};

/// One colour channel laid over white by its (straight) alpha, both 0-255.
inline std::uint8_t overWhite(unsigned value, unsigned alpha) {
    return static_cast<std::uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

/// Lays RGBA pixels over white into RGB (straight alpha).
void rgbaOverWhite(const std::uint8_t* rgba, std::uint8_t* rgb, std::size_t pixels);

/// The same for RGBA whose colours are already multiplied by their alpha.
void premultipliedOverWhite(const std::uint8_t* rgba, std::uint8_t* rgb, std::size_t pixels);

/// Little-endian whole numbers in a file's bytes (BMP headers, RIFF chunks).
inline std::uint32_t le16(const std::uint8_t* p) { return p[0] | p[1] << 8; }
inline std::uint32_t le32(const std::uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

}  // namespace tarvo::picture
