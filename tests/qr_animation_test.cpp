// Animated codes: an animated GIF in, an animated GIF out, every frame of it read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gif_lib.h>

#include "picture/gif_write.h"
#include "picture/image.h"
#include "picture/picture_io.h"
#include "picture_fixtures.h"
#include "qr_decoders.h"
#include "qrcode/qr_make.h"
#include "qrcode/verify/decoders.h"
#include "qrcode/verify/qr_check.h"
#include "scratch.h"

namespace tarvo::testing {
namespace {

namespace fs = std::filesystem;

/// A GIF file read back whole with giflib, each frame laid out as it is stored.
struct ReadGif {
    // Both stay 0 when the file cannot be opened or slurped, so a failed read shows up as an empty
    // result, not as an error value.
    int width = 0, height = 0;
    // Empty when the file has no repeat block, which is different from 0, the count that means
    // repeat for ever.
    std::optional<int> loops;
    std::vector<picture::RgbImage> frames;
    // In hundredths of a second, one entry per frame in step with frames; -1 marks a frame without
    // a graphics control block.
    std::vector<int> delays;
};

// A read position over bytes it does not own. giflib keeps a pointer to this object until the file
// is closed, so both it and the bytes must outlive the handle.
struct Reading {
    const Bytes* bytes;
    std::size_t at = 0;
};

// giflib's input callback. The request is cut down to what remains, so at the end of the bytes it
// returns a short count, or 0, and giflib sees a truncated file instead of memory past the buffer.
int readMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* r = static_cast<Reading*>(gif->UserData);
    const std::size_t n = std::min(static_cast<std::size_t>(length), r->bytes->size() - r->at);
    std::memcpy(out, r->bytes->data() + r->at, n);
    r->at += n;
    return static_cast<int>(n);
}

// Uses stream buffer iterators because formatted extraction would skip bytes that look like white
// space. A file that cannot be opened gives empty bytes.
Bytes fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Does not compose frames: offsets, disposal and transparency are ignored, and each image is only
// its own rectangle. Failures return no frames, so callers assert the frame count before indexing.
ReadGif readGif(const Bytes& bytes) {
    ReadGif out;
    Reading reading{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&reading, readMemory, &error);
    if (!gif) return out;
    if (DGifSlurp(gif) == GIF_OK) {
        out.width = gif->SWidth;
        out.height = gif->SHeight;
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& saved = gif->SavedImages[i];
            // giflib stores the application name and the data after it as two consecutive blocks.
            // The repeat count is therefore looked for in block e + 1, and the bound keeps that
            // index inside the array.
            for (int e = 0; e < saved.ExtensionBlockCount; ++e) {
                const ExtensionBlock& block = saved.ExtensionBlocks[e];
                if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                    std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < saved.ExtensionBlockCount) {
                    const ExtensionBlock& sub = saved.ExtensionBlocks[e + 1];
                    // Byte 0 is the sub-block's id and the count follows, low byte first: 1, 3, 0
                    // gives 3 | 0 << 8 = 3. The shift binds tighter than the or.
                    if (sub.ByteCount >= 3) out.loops = sub.Bytes[1] | sub.Bytes[2] << 8;
                }
            }
            GraphicsControlBlock control{};
            out.delays.push_back(DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK ? control.DelayTime : -1);
            const GifImageDesc& d = saved.ImageDesc;
            // A frame's own colour table takes precedence over the one shared by the whole file.
            const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
            picture::RgbImage frame(d.Width, d.Height);
            for (int p = 0; p < d.Width * d.Height; ++p) {
                const GifColorType c = map->Colors[saved.RasterBits[p]];
                frame.pixels[static_cast<std::size_t>(p) * 3] = c.Red;
                frame.pixels[static_cast<std::size_t>(p) * 3 + 1] = c.Green;
                frame.pixels[static_cast<std::size_t>(p) * 3 + 2] = c.Blue;
            }
            out.frames.push_back(std::move(frame));
        }
    }
    // Closing frees the saved images and colour maps, so the pixels had to be copied out before
    // this. It also runs when the slurp failed.
    DGifCloseFile(gif, &error);
    return out;
}

TEST(AnimatedCode, EachFrameOfTheAnimationIsACodeThatReadsWithItsDelay) {
    ScratchDir dir;
    // This variable shares its name with the picture namespace. picture::RgbImage further down
    // still resolves, because a name before :: is looked up only among namespaces, types and
    // templates.
    const fs::path picture = dir.path() / "moving.gif";
    writeBytes(picture, movingGif(240, 8, 12, 0));
    qrcode::QrSettings settings;
    settings.words = "https://example.com/动图/1";
    settings.picture = picture.string();
    settings.saveName = (dir.path() / "out" / "code.gif").string();
    // Nothing here creates the "out" folder, so saving depends on this setting.
    settings.makeFolder = true;
    const auto made = qrcode::makeAnimatedQr(settings);
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(made->frames, 8);
    EXPECT_EQ(made->rounds.size(), 8u);

    const ReadGif gif = readGif(fileBytes(settings.saveName));
    ASSERT_EQ(gif.frames.size(), 8u);
    // An empty optional does not equal 0, so this also proves that a repeat block was written.
    EXPECT_EQ(gif.loops, 0);
    EXPECT_EQ(gif.delays, std::vector<int>(8, 12));
    // A code of version v has 4v + 17 modules a side, and 8 more make a quiet zone of four on each
    // edge. Version 5 at 6 pixels a module gives (20 + 17 + 8) * 6 = 270.
    const int side = (made->version * 4 + 17 + 8) * made->modulePixels;
    EXPECT_EQ(gif.width, side);
    EXPECT_EQ(gif.height, side);
    const auto readers = qrcode::verify::qrReaders();
    ASSERT_TRUE(readers) << readers.error();
    for (std::size_t i = 0; i < gif.frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const picture::RgbImage& frame = gif.frames[i];
        ASSERT_EQ(frame.width, side);
        // Every reader the program carries (ZXing-C++ and zbar on Linux) at full size, zbar called
        // on its own, and the battery's captures of the colours as the file holds them.
        EXPECT_TRUE(qrcode::verify::decodesTo(*readers, frame, settings.words));
        EXPECT_EQ(zbarDecode(frame), settings.words);
        // Frames listed in plainFrames are excused from the battery only; the two plain reads
        // above still apply to them.
        if (std::find(made->plainFrames.begin(), made->plainFrames.end(), static_cast<int>(i)) == made->plainFrames.end()) {
            // The division turns the side back into modules, quiet zone included: 270 / 6 = 45.
            EXPECT_TRUE(qrcode::verify::runBattery(*readers, qrcode::verify::toGrey(frame), side / made->modulePixels,
                                                   settings.words)
                            .passed);
        }
    }
    // The picture moves, so the frames differ.
    EXPECT_NE(gif.frames[0].pixels, gif.frames[4].pixels);
}

TEST(AnimatedCode, AStillPictureGivesOneFrameAndTheSizeAsked) {
    ScratchDir dir;
    const fs::path picture = dir.path() / "still.gif";
    // One frame, and no repeat block: the output says nothing of repeats either.
    writeBytes(picture, movingGif(200, 1, 0, -1));
    qrcode::QrSettings settings;
    settings.words = "你好";
    settings.picture = picture.string();
    settings.saveName = (dir.path() / "still-code.gif").string();
    settings.side = 900;
    const auto made = qrcode::makeAnimatedQr(settings);
    ASSERT_TRUE(made) << made.error();
    const ReadGif gif = readGif(fileBytes(settings.saveName));
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_FALSE(gif.loops);
    EXPECT_EQ(gif.width, 900);
    EXPECT_EQ(zbarDecode(gif.frames[0]), "你好");
    // A repeat count other than for ever is kept as it is.
    writeBytes(picture, movingGif(200, 2, 5, 3));
    // Saves over the first result under the same name, so it must succeed before the read below;
    // otherwise the old file would be read.
    ASSERT_TRUE(qrcode::makeAnimatedQr(settings));
    const ReadGif twice = readGif(fileBytes(settings.saveName));
    EXPECT_EQ(twice.loops, 3);
    EXPECT_EQ(twice.delays, (std::vector<int>{5, 5}));
}

TEST(AnimatedCode, EveryFrameTakesThePicturesToneAndLevel) {
    ScratchDir dir;
    const fs::path picture = dir.path() / "moving.gif";
    writeBytes(picture, movingGif(160, 3, 7));
    qrcode::QrSettings settings;
    settings.words = "grey";
    settings.picture = picture.string();
    settings.saveName = (dir.path() / "grey.gif").string();
    settings.colorized = false;
    settings.contrast = 1.6;
    settings.level = qrcode::EcLevel::M;
    const auto made = qrcode::makeAnimatedQr(settings);
    ASSERT_TRUE(made) << made.error();
    const ReadGif gif = readGif(fileBytes(settings.saveName));
    ASSERT_EQ(gif.frames.size(), 3u);
    // The flag gathers a whole frame into one expectation, so a coloured frame reports once and
    // not once per pixel. A pixel is grey when its three channels are equal.
    for (const auto& frame : gif.frames) {
        bool grey = true;
        for (std::size_t i = 0; i < frame.pixels.size(); i += 3)
            grey = grey && frame.pixels[i] == frame.pixels[i + 1] && frame.pixels[i] == frame.pixels[i + 2];
        EXPECT_TRUE(grey);
        EXPECT_EQ(zbarDecode(frame), "grey");
    }
}

TEST(AnimatedCode, ADamagedAnimationLeavesTheOutputAsItWas) {
    ScratchDir dir;
    const fs::path picture = dir.path() / "cut.gif";
    Bytes bytes = movingGif(120, 6, 10);
    // Keeps the first two thirds, so the data stops before the animation is complete.
    bytes.resize(bytes.size() * 2 / 3);
    writeBytes(picture, bytes);
    const fs::path out = dir.path() / "code.gif";
    writeBytes(out, Bytes{'o', 'l', 'd'});
    qrcode::QrSettings settings;
    settings.words = "x";
    settings.picture = picture.string();
    settings.saveName = out.string();
    const auto made = qrcode::makeAnimatedQr(settings);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), "GIF图片已损坏，无法读取：" + picture.string());
    EXPECT_EQ(fileBytes(out), (Bytes{'o', 'l', 'd'}));
    // Just the damaged input and the old output may remain; a leftover temporary file would make
    // the count 3.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

/// The frames of a GIF as openPictureFrames composes them, and their delays.
struct Composed {
    std::vector<picture::RgbImage> frames;
    std::vector<int> delays;
};

// Uses ADD_FAILURE because the ASSERT macros need a function returning void. After a failure it
// returns the frames gathered so far, so callers check the count before indexing.
Composed compose(const fs::path& path) {
    Composed out;
    auto frames = picture::openPictureFrames(path.string(), 0);
    if (!frames) {
        ADD_FAILURE() << frames.error();
        return out;
    }
    for (int i = 0; i < (*frames)->count(); ++i) {
        picture::WholeImage whole;
        const auto delay = (*frames)->next(whole);
        if (!delay) {
            ADD_FAILURE() << delay.error();
            break;
        }
        out.frames.push_back(std::move(whole.image));
        out.delays.push_back(*delay);
    }
    return out;
}

TEST(PictureFrames, FramesAreLaidOverWhatTheirDisposalLeaves) {
    ScratchDir dir;
    // 0 white, 1 red, 2 blue, 3 green.
    const Bytes palette{255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0};
    // Each entry starts with left, top, width and height. The third frame's see-through index is
    // 0, which the palette makes white, so ignoring transparency would show "gw" and not "gr" at
    // the top left.
    const std::vector<GifFrame> frames{
        {0, 0, 4, 4, Bytes(16, 1), 10, 1, -1, false},          // red, kept
        {1, 1, 2, 2, Bytes(4, 2), 20, 2, -1, true},            // blue square, then cleared to white
        {0, 0, 2, 1, Bytes{3, 0}, 30, 3, 0, false},            // green and a see-through pixel, then undone
        {3, 3, 1, 1, Bytes{3}, 40, 0, -1, false},              // green corner
    };
    const fs::path path = dir.path() / "layers.gif";
    writeBytes(path, encodeGifFrames(4, 4, palette, frames, 2));
    const Composed got = compose(path);
    ASSERT_EQ(got.frames.size(), 4u);
    EXPECT_EQ(got.delays, (std::vector<int>{10, 20, 30, 40}));
    // Works only for the four palette colours. White has to be tested first, since the red test
    // looks at the red channel alone.
    auto colourAt = [&](int frame, int x, int y) {
        const std::uint8_t* p = got.frames[static_cast<std::size_t>(frame)].at(x, y);
        if (p[0] == 255 && p[1] == 255 && p[2] == 255) return 'w';
        if (p[0] == 255) return 'r';
        return p[1] == 255 ? 'g' : 'b';
    };
    auto picture = [&](int frame) {
        std::string rows;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) rows += colourAt(frame, x, y);
            rows += '/';
        }
        return rows;
    };
    EXPECT_EQ(picture(0), "rrrr/rrrr/rrrr/rrrr/");
    EXPECT_EQ(picture(1), "rrrr/rbbr/rbbr/rrrr/");
    // The second frame's square has been cleared to white, and the see-through pixel lets the red
    // beneath it show.
    EXPECT_EQ(picture(2), "grrr/rwwr/rwwr/rrrr/");
    // Undoing the third frame brings back the canvas from just before it was drawn: the corner is
    // red again, but the cleared square stays white.
    EXPECT_EQ(picture(3), "rrrr/rwwr/rwwr/rrrg/");
    auto opened = picture::openPictureFrames(path.string(), 0);
    ASSERT_TRUE(opened);
    EXPECT_EQ((*opened)->loops(), 2);
}

TEST(PictureFrames, TheFrameCountAndTheScreenAreBounded) {
    ScratchDir dir;
    const Bytes palette{0, 0, 0, 255, 255, 255};
    // Frames of a single pixel keep the files small, so the frame count is the only limit in play.
    // The final -1 leaves out the repeat block, hence the empty loops() below.
    auto dots = [&](int count) {
        return encodeGifFrames(1, 1, palette, std::vector<GifFrame>(static_cast<std::size_t>(count), GifFrame{0, 0, 1, 1, Bytes{1}}), -1);
    };
    const fs::path most = dir.path() / "most.gif";
    writeBytes(most, dots(picture::kMaxGifFrames));
    const auto accepted = picture::openPictureFrames(most.string(), 0);
    ASSERT_TRUE(accepted) << accepted.error();
    EXPECT_EQ((*accepted)->count(), picture::kMaxGifFrames);
    EXPECT_FALSE((*accepted)->loops());

    const fs::path more = dir.path() / "more.gif";
    writeBytes(more, dots(picture::kMaxGifFrames + 1));
    const auto refused = picture::openPictureFrames(more.string(), 0);
    ASSERT_FALSE(refused);
    // The text spells out 500, so a change to kMaxGifFrames has to be made here too.
    EXPECT_EQ(refused.error(), "GIF动画的帧数太多：最多支持500帧：" + more.string());

    // A screen of 4100 × 4100 claimed around one small frame.
    const fs::path wide = dir.path() / "wide.gif";
    // 4100 * 4100 is 16,810,000 pixels, just over the 16,000,000 allowed. The frame itself is one
    // pixel, so the refusal can come only from the claimed screen.
    writeBytes(wide, encodeGifFrames(4100, 4100, palette, {GifFrame{0, 0, 1, 1, Bytes{1}}}));
    const auto tooWide = picture::openPictureFrames(wide.string(), 0);
    ASSERT_FALSE(tooWide);
    EXPECT_NE(tooWide.error().find("GIF动画的画面太大（4100×4100）：最多支持1600万像素"), std::string::npos) << tooWide.error();

    // A later frame that claims as much: every frame is decoded whole.
    const fs::path big = dir.path() / "big-frame.gif";
    // The 2 × 2 screen is within bounds, so here the second frame's own size has to cause the
    // refusal.
    writeBytes(big, encodeGifFrames(2, 2, palette, {GifFrame{0, 0, 2, 2, Bytes(4, 1)}, GifFrame{0, 0, 4100, 4100, Bytes(4100 * 4100, 0)}}));
    const auto bigFrame = picture::openPictureFrames(big.string(), 0);
    ASSERT_FALSE(bigFrame);
    EXPECT_NE(bigFrame.error().find("（4100×4100）"), std::string::npos) << bigFrame.error();

    // Other pictures are one frame.
    const fs::path missing = dir.path() / "none.png";
    const auto none = picture::openPictureFrames(missing.string(), 0);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "找不到图片：" + missing.string());
}

TEST(Quantise, TheImageKeepsTheColoursItsIndicesName) {
    picture::RgbImage image = movingPicture(64, 3, 8);
    // quantise rewrites the image in place, so the original is copied first to measure the change.
    const picture::RgbImage before = image;
    const auto reduced = picture::quantise(image);
    ASSERT_TRUE(reduced);
    // The palette is a flat run of three bytes per colour, so 256 colours take at most 768 bytes.
    ASSERT_LE(reduced->palette.size(), 256u * 3);
    int changed = 0;
    long error = 0;
    for (std::size_t i = 0; i < reduced->indices.size(); ++i) {
        const std::uint8_t* named = reduced->palette.data() + static_cast<std::size_t>(reduced->indices[i]) * 3;
        // Index i belongs to pixel i, whose bytes start at i * 3. The rewritten image must match
        // the palette exactly, not merely come close.
        ASSERT_TRUE(std::equal(named, named + 3, image.pixels.data() + i * 3));
        changed += !std::equal(named, named + 3, before.pixels.data() + i * 3);
        for (std::size_t c = 0; c < 3; ++c) error += std::abs(named[c] - before.pixels[i * 3 + c]);
    }
    EXPECT_GT(changed, 0);  // a gradient of more than 256 colours cannot stay as it was
    // The mean difference per channel byte, not per pixel. Integer division drops the fraction but
    // does not move the bound: 7.9 becomes 7 and passes, 8.0 fails.
    EXPECT_LT(error / static_cast<long>(before.pixels.size()), 8);  // but stays close on the whole
}

}  // namespace
}  // namespace tarvo::testing
