#pragma once
// Writing an animation as GIF, a frame at a time, so that a long one is never held whole.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picture/image.h"
#include "result.h"

namespace tarvo::picture {

/// One frame in at most 256 colours: the palette (RGB triples) and one palette index a pixel.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> indices;
};

/// Reduces the image to at most 256 colours (giflib's median cut) and puts the colours the
/// indices name back into `image`, so that what is checked afterwards is what the GIF shows.
/// Fails only when memory runs out.
Result<IndexedImage> quantise(RgbImage& image);

/// Takes the file's bytes in order; false when they could not be written.
using ByteSink = std::function<bool(std::string_view)>;

/// A GIF89a file written frame by frame to a sink. Every frame covers the whole screen, keeps its
/// own palette and is left in place for the next (which covers it).
class GifWriter {
public:
    explicit GifWriter(ByteSink sink);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    /// The screen, and how often the animation repeats (0: for ever; nullopt: played once, no
    /// repeat block written).
    Result<void> begin(int width, int height, std::optional<int> loops);
    /// One frame of the screen's size, shown for delay hundredths of a second.
    Result<void> frame(const IndexedImage& frame, int delay);
    /// Ends the file and hands on what is still buffered.
    Result<void> finish();

    /// Collects giflib's small writes into larger pieces for the sink.
    bool take(const std::uint8_t* bytes, std::size_t length);

private:
    bool flush();
    ByteSink sink_;
    std::string buffer_;
    bool failed_ = false;
    void* gif_ = nullptr;  // GifFileType, kept out of this header
    int width_ = 0;
    int height_ = 0;
};

}  // namespace tarvo::picture
