#include "qrcode/qr_make.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "picture/gif_write.h"
#include "picture/picture_io.h"
#include "picture/png_write.h"
#include "picture/tone.h"
#include "files/utf8_path.h"
#include "qrcode/free_choices.h"
#include "qrcode/qr_blend.h"
#include "qrcode/qr_tuning.h"
#include "qrcode/verify/qr_check.h"
#include "qrcode/verify/decoders.h"
#include "qrcode/qr_grid.h"
#include "qrcode/weak_modules.h"

namespace tarvo::qrcode {

namespace {

using tuned::kMaxRounds;
using tuned::kWeakRaise;
using tuned::kWeakRaiseMost;
using tuned::kWeakSlack;
using tuned::kWideRaise;

/// The symbol with its free choices made, and the picture it is drawn over.
struct Prepared {
    ModuleGrid grid;
    int modulePixels;  // as made and proven
    picture::RgbImage backdrop;
    int drawnPixels;  // as drawn in the final picture: more for a poster
};

/// Hands the picture (or a frame of it) row by row to a sink that wants at least this side.
using PictureFeed = std::function<Result<void>(picture::RowSink& sink, int wantedSide)>;

/// The first step: the symbol for these words, the backdrop at its size, and the mask and free
/// bits that follow the picture (read from settings.picture unless `feed` gives it).
Result<Prepared> prepare(const QrSettings& settings, const BlendTuning& tuning, const PictureFeed& feed = {}) {
    const EcLevel level = settings.level;
    const std::string& words = settings.words;
    if (settings.version < 1 || settings.version > kMaxVersion)
        return failure("版本须在1到" + std::to_string(kMaxVersion) + "之间");
    if (!picture::toneFactorInRange(settings.contrast) || !picture::toneFactorInRange(settings.brightness))
        return failure("对比度和亮度须在0.1到10之间");
    // Marked as UTF-8, other bytes would show as other characters, and the readers' text could
    // never match: say so now rather than after every round has failed.
    if (settings.markUtf8 && marksUtf8(words) && !isUtf8(words))
        return failure("内容不是有效的UTF-8文本，无法生成二维码");
    auto encoded = encodeBytes(words, settings.version, level, settings.markUtf8);
    if (!encoded) return failure(encoded.error());
    const int across = encoded->size() + 2 * kQuietZone;
    int m = chooseModulePixels(encoded->size());
    int drawn = m;
    if (settings.side != 0) {
        // Whole pixels a module; what is left of the side widens the quiet zone.
        if (settings.side < 0 || settings.side > kMaxSide)
            return failure("图片边长须在1到" + std::to_string(kMaxSide) + "像素之间");
        const int fits = settings.side / across;
        if (fits < kMinModulePixels)
            return failure("图片边长太小：这段内容的二维码至少需要" + std::to_string(across * kMinModulePixels) + "像素");
        // Larger than the usual scale, only the final picture is: a camera sees no more detail
        // in a poster than in the code on a screen, and the work would grow with the square.
        drawn = fits;
        m = std::min(m, fits);
    }

    // The picture goes straight from the file into the small backdrop, never held whole.
    BackdropBuilder builder(encoded->size() * m);
    const auto read = feed ? feed(builder, encoded->size() * m) : readPictureRows(settings.picture, builder, encoded->size() * m, settings.pictureName);
    if (!read) return failure(read.error());
    picture::RgbImage backdrop = builder.finish();
    // The picture's tone is set before anything follows it: the free choices aim at what shows.
    picture::adjustTone(backdrop, picture::PictureTone{settings.contrast, settings.brightness, !settings.colorized});
    ModuleGrid grid = chooseFreely(*encoded, level, words, backdrop, m, tuning);
    return Prepared{std::move(grid), m, std::move(backdrop), drawn};
}

/// The rounds: blend, run the battery, and strengthen where the failing capture shows weak
/// modules, until every capture reads or the rounds run out (nullopt). excused gathers the pairs
/// that cannot read even the plain code so captured; plain is the plain code, made when first
/// needed. finish, when given, turns each blend into what will be saved (its colours reduced for a
/// GIF, say), so that what the battery proves is what the file shows.
std::optional<MadeQr> strengthen(const Prepared& in, std::span<const verify::Reader> readers, const std::string& words,
                                 const BlendTuning& tuning, std::vector<bool>& excused, picture::RgbImage& plain,
                                 const std::function<void(picture::RgbImage&)>& finish = {}) {
    const ModuleGrid& grid = in.grid;
    const int m = in.modulePixels;
    const int n = grid.size();
    const int across = n + 2 * kQuietZone;
    std::vector<bool> plainTried(excused.size(), false);
    std::vector<int> margins(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), tuning.margin);
    std::size_t lastFailure = excused.size();
    int wideRaise = kWideRaise;

    picture::RgbImage image;
    qrcode::verify::GreyImage grey;
    BlendScratch scratch;
    for (int round = 0; round < kMaxRounds;) {
        if (grey.width == 0) {
            image = qrcode::blend(grid, in.backdrop, m, margins, tuning, &scratch);
            if (finish) finish(image);
            grey = qrcode::verify::toGrey(image);
        }
        const qrcode::verify::BatteryOutcome outcome = runBattery(readers, grey, across, words, &excused);
        // With every pair excused the battery asked nothing: the blend is not proven, and the
        // plain code, proven as the file holds it, is the last resort.
        if (outcome.passed && std::find(excused.begin(), excused.end(), false) == excused.end()) return std::nullopt;
        if (outcome.passed) {
            MadeQr made;
            made.image = std::move(image);
            made.rounds = round + 1;
            return made;
        }
        const std::size_t pair = static_cast<std::size_t>(outcome.capture) * readers.size() +
                                 static_cast<std::size_t>(outcome.reader);
        if (!plainTried[pair]) {
            // A reader that cannot read even the plain code so captured is not asked to read this one.
            plainTried[pair] = true;
            if (plain.width == 0) plain = qrcode::plainCodeImage(grid, m);
            if (!qrcode::verify::readsInCapture(readers, qrcode::verify::toGrey(plain), across, words, outcome.capture,
                                                outcome.reader)) {
                excused[pair] = true;
                continue;  // the same image again, without that pair
            }
        }
        // Firmer where the simple reader sees weak modules. The same pair failing again means the
        // real reader goes wrong where the simple one does not look (its grid slightly off, say):
        // then, as when nothing looks weak, every module is made a little firmer too.
        const bool again = pair == lastFailure;
        lastFailure = pair;
        const std::vector<WeakModule> weak = weakModules(outcome.failed, grid, m, kQuietZone, kWeakSlack);
        if (again || weak.empty()) {
            for (int& margin : margins) margin = std::min(margin + wideRaise, kSolidMargin);
            wideRaise *= 2;
        }
        for (const WeakModule& module : weak) {
            int& margin = margins[static_cast<std::size_t>(module.index)];
            margin = std::min(margin + std::min(kWeakRaise + module.shortBy, kWeakRaiseMost), kSolidMargin);
        }
        grey = qrcode::verify::GreyImage();
        ++round;
    }
    return std::nullopt;
}

Result<MadeQr> render(const QrSettings& settings, const BlendTuning& tuning, qrcode::verify::ReaderSource source) {
    auto prepared = prepare(settings, tuning);
    if (!prepared) return failure(prepared.error());

    // Without a decoder nothing can be proved: an image that may not scan must not be saved, and
    // "does not scan" would be the wrong reason.
    const auto loaded = source();
    if (!loaded) {
        // A lack of memory is said first, as every other one is.
        const bool memory = loaded.error().starts_with("内存不足");
        return failure((memory ? "" : "生成二维码时出错：") + loaded.error() + "，未保存");
    }
    const std::span<const verify::Reader> readers = *loaded;

    std::vector<bool> excused(qrcode::verify::captures().size() * readers.size(), false);
    picture::RgbImage plain;
    std::optional<MadeQr> made = strengthen(*prepared, readers, settings.words, tuning, excused, plain);
    if (!made) {
        // The last resort: the plain code, as strong as it gets.
        if (plain.width == 0) plain = qrcode::plainCodeImage(prepared->grid, prepared->modulePixels);
        if (!decodesTo(readers, plain, settings.words)) return failure("生成的二维码无法被识别，已放弃保存");
        made.emplace();
        made->image = std::move(plain);
        made->rounds = kMaxRounds;
        made->plain = true;
    }
    made->version = prepared->grid.version();
    made->provenPixels = prepared->modulePixels;
    made->modulePixels = prepared->drawnPixels;
    made->excused = std::move(excused);
    return std::move(*made);
}

/// Where one pixel of the final picture takes its colour along one axis: between two pixels of
/// the image as made, weighted in 256ths.
struct Tap {
    int from, to, weight;  // weight of `to`
};

/// The taps of one axis: each module's pixels spread over `drawn`, smoothly between that module's
/// own pixels and never a neighbour's, so that module edges stay sharp.
std::vector<Tap> taps(int modules, int made, int drawn) {
    std::vector<Tap> out(static_cast<std::size_t>(modules) * static_cast<std::size_t>(drawn));
    for (int k = 0; k < modules; ++k)
        for (int u = 0; u < drawn; ++u) {
            // The centre of pixel u in the module's pixels as made, in 256ths: (u + ½)·made/drawn − ½.
            const int at = std::clamp(((2 * u + 1) * made * 256 / drawn - 256) / 2, 0, (made - 1) * 256);
            const int i = at / 256;
            const int weight = i + 1 < made ? at % 256 : 0;
            out[static_cast<std::size_t>(k) * static_cast<std::size_t>(drawn) + static_cast<std::size_t>(u)] =
                Tap{k * made + i, k * made + std::min(i + 1, made - 1), weight};
        }
    return out;
}

/// The final picture: the image as made, at `drawn` pixels a module instead of `made`, centred on
/// a white square of `side` pixels (the quiet zone made wider). A module's pixels come from its
/// own alone, so every module keeps the lightness it was proven with; in whole numbers, the same
/// on every platform.
picture::RgbImage drawFinal(const picture::RgbImage& image, int made, int drawn, int side) {
    const int modules = image.width / made;
    const int width = modules * drawn;
    picture::RgbImage out(std::max(side, width), std::max(side, width), 255);
    const int at = (out.width - width) / 2;
    const std::vector<Tap> axis = taps(modules, made, drawn);
    for (int y = 0; y < width; ++y) {
        const Tap& ty = axis[static_cast<std::size_t>(y)];
        const std::uint8_t* r0 = image.at(0, ty.from);
        const std::uint8_t* r1 = image.at(0, ty.to);
        std::uint8_t* o = out.at(at, at + y);
        for (int x = 0; x < width; ++x) {
            const Tap& tx = axis[static_cast<std::size_t>(x)];
            const std::uint8_t* a = r0 + 3 * tx.from;
            const std::uint8_t* b = r0 + 3 * tx.to;
            const std::uint8_t* c = r1 + 3 * tx.from;
            const std::uint8_t* d = r1 + 3 * tx.to;
            for (int ch = 0; ch < 3; ++ch, ++o) {
                const int top = a[ch] * (256 - tx.weight) + b[ch] * tx.weight;
                const int bottom = c[ch] * (256 - tx.weight) + d[ch] * tx.weight;
                *o = static_cast<std::uint8_t>((top * (256 - ty.weight) + bottom * ty.weight + 32768) >> 16);
            }
        }
    }
    return out;
}

/// The frame as the final picture: at `drawn` pixels a module instead of `made`, centred on a
/// square of `side` pixels in the quiet zone's colour. A palette has no in-between colours, so each
/// pixel takes the nearer of its two taps, both within its own module.
picture::IndexedImage drawFinal(const picture::IndexedImage& frame, int made, int drawn, int side) {
    if (frame.indices.empty()) return frame;
    const int modules = frame.width / made;
    const int width = modules * drawn;
    if (drawn == made && side <= width) return frame;
    picture::IndexedImage out;
    out.width = out.height = std::max(side, width);
    out.palette = frame.palette;
    out.indices.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), frame.indices.front());
    const int at = (out.width - width) / 2;
    const std::vector<Tap> axis = taps(modules, made, drawn);
    const auto nearest = [](const Tap& t) { return static_cast<std::size_t>(t.weight < 128 ? t.from : t.to); };
    for (int y = 0; y < width; ++y) {
        const std::uint8_t* row = frame.indices.data() + nearest(axis[static_cast<std::size_t>(y)]) * static_cast<std::size_t>(frame.width);
        std::uint8_t* o = out.indices.data() + static_cast<std::size_t>(at + y) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(at);
        for (int x = 0; x < width; ++x) o[x] = row[nearest(axis[static_cast<std::size_t>(x)])];
    }
    return out;
}

/// The animated code: the symbol and its free choices from the first frame, then every frame in
/// turn read, blended, reduced to its palette, proven and written, so that one frame at a time is
/// held.
Result<MadeAnimation> animate(const QrSettings& settings, const BlendTuning& tuning, const picture::ByteSink& sink,
                              qrcode::verify::ReaderSource source) {
    std::unique_ptr<picture::PictureFrames> frames;
    int firstDelay = 0;
    const PictureFeed first = [&](picture::RowSink& rows, int wantedSide) -> Result<void> {
        auto opened = picture::openPictureFrames(settings.picture, wantedSide, settings.pictureName);
        if (!opened) return failure(opened.error());
        frames = std::move(*opened);
        const auto delay = frames->next(rows);
        if (!delay) return failure(delay.error());
        firstDelay = *delay;
        return {};
    };
    auto prepared = prepare(settings, tuning, first);
    if (!prepared) return failure(prepared.error());
    const auto loaded = source();
    if (!loaded) return failure("生成二维码时出错：" + loaded.error() + "，未保存");
    const std::span<const verify::Reader> readers = *loaded;

    const ModuleGrid& grid = prepared->grid;
    const int m = prepared->modulePixels;
    const int drawnModule = prepared->drawnPixels;
    const int drawn = (grid.size() + 2 * kQuietZone) * drawnModule;
    const int side = std::max(drawn, settings.side);
    picture::GifWriter writer(sink);
    if (auto begun = writer.begin(side, side, frames->loops()); !begun) return failure(begun.error());

    MadeAnimation made;
    made.frames = frames->count();
    made.version = grid.version();
    made.modulePixels = drawnModule;
    // Which pairs cannot read even the plain code depends on the symbol alone: shared by the frames.
    std::vector<bool> excused(qrcode::verify::captures().size() * readers.size(), false);
    picture::RgbImage plain;
    for (int i = 0; i < made.frames; ++i) {
        int delay = firstDelay;
        if (i > 0) {
            BackdropBuilder builder(grid.size() * m);
            const auto next = frames->next(builder);
            if (!next) return failure(next.error());
            delay = *next;
            prepared->backdrop = builder.finish();
            picture::adjustTone(prepared->backdrop,
                                picture::PictureTone{settings.contrast, settings.brightness, !settings.colorized});
        }
        picture::IndexedImage indexed;
        const auto reduce = [&indexed](picture::RgbImage& image) {
            auto reduced = picture::quantise(image);
            if (!reduced) throw std::bad_alloc();
            indexed = std::move(*reduced);
        };
        const std::optional<MadeQr> frame = strengthen(*prepared, readers, settings.words, tuning, excused, plain, reduce);
        if (frame) {
            made.rounds.push_back(frame->rounds);
        } else {
            // As for a still code, the last resort is the plain code, proven as the file holds it.
            picture::RgbImage image = plainCodeImage(grid, m);
            reduce(image);
            if (!decodesTo(readers, image, settings.words)) return failure("生成的二维码无法被识别，已放弃保存");
            made.rounds.push_back(kMaxRounds);
            made.plainFrames.push_back(i);
        }
        if (auto written = writer.frame(drawFinal(indexed, m, drawnModule, side), delay); !written) return failure(written.error());
    }
    if (auto finished = writer.finish(); !finished) return failure(finished.error());
    return made;
}


/// What a guard says when a step fails by an exception.
struct GuardWords {
    const char* memory;  // memory ran out
    const char* prefix;  // before the exception's own text
};
constexpr GuardWords kMaking{"内存不足，无法生成二维码", "生成二维码时出错："};
constexpr GuardWords kSaving{"内存不足，无法保存图片", "保存图片时出错："};
constexpr GuardWords kSavingMade{"内存不足，无法生成二维码", "保存图片时出错："};  // a GIF is made as it is saved

/// The maker's one boundary: whatever an entry point throws (memory running out, a library's
/// own exception) becomes its failure here, so that nothing below the screens sees an exception.
template <class F>
auto guarded(GuardWords words, F&& step) -> decltype(step()) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        return failure(words.memory);
    } catch (const std::exception& e) {
        return failure(words.prefix + std::string(e.what()));
    }
}

template <class F>
auto guarded(F&& make) -> decltype(make()) {
    return guarded(kMaking, std::forward<F>(make));
}

}  // namespace

std::uint64_t peakMemory(int side) {
    // Measured at the usual scale with the largest symbols, with room to spare: the backdrop,
    // the blend's lightness buffers, the captures of the battery and the decoders' own memory.
    constexpr std::uint64_t kWork = 32ull * 1024 * 1024;
    const auto s = static_cast<std::uint64_t>(std::clamp(side, 0, kMaxSide));
    return kWork + 3 * s * s;  // the final picture, RGB
}

Result<MadeQr> renderColourQr(const QrSettings& settings, const BlendTuning& tuning,
                              qrcode::verify::ReaderSource readers) {
    return guarded([&] {
        auto made = render(settings, tuning, readers);
        if (made && (made->modulePixels != made->provenPixels || settings.side > made->image.width))
            made->image = drawFinal(made->image, made->provenPixels, made->modulePixels, settings.side);
        return made;
    });
}

bool wantsGif(std::string_view saveName) {
    if (saveName.size() < 4) return false;
    std::string end(saveName.substr(saveName.size() - 4));
    for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return end == ".gif";
}

Result<MadeAnimation> writeAnimatedQr(const QrSettings& settings, const picture::ByteSink& sink,
                                      const BlendTuning& tuning, qrcode::verify::ReaderSource readers) {
    return guarded([&] { return animate(settings, tuning, sink, readers); });
}

Result<MadeAnimation> makeAnimatedQr(const QrSettings& settings, qrcode::verify::ReaderSource readers) {
    // The code is made under its own guard; what is left here is the saving.
    return guarded(kSavingMade, [&]() -> Result<MadeAnimation> {
        const auto path = files::pathFromUtf8(settings.saveName);
        if (!path) return failure("无法保存图片：" + settings.saveName);
        // The output is looked at first: a name that cannot be written costs no work.
        const auto output = picture::checkOutput(
            *path, settings.makeFolder ? picture::MissingFolder::Make : picture::MissingFolder::Refuse);
        if (!output) return failure(output.error());
        std::optional<MadeAnimation> made;
        const auto written = picture::writeImageFile(*output, [&](std::ostream& out) -> Result<void> {
            auto animated = writeAnimatedQr(settings, [&out](std::string_view bytes) {
                out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                return static_cast<bool>(out);
            }, {}, readers);
            if (!animated) return failure(animated.error());
            made = std::move(*animated);
            return {};
        });
        if (!written) return failure(written.error());
        return std::move(*made);
    });
}

Result<MadeQr> makeColourQr(const QrSettings& settings, qrcode::verify::ReaderSource readers) {
    const auto path = files::pathFromUtf8(settings.saveName);
    if (!path) return failure("无法保存图片：" + settings.saveName);
    // The output is looked at first: a name that cannot be written costs no work.
    const auto output = guarded(kSaving, [&] {
        return picture::checkOutput(
            *path, settings.makeFolder ? picture::MissingFolder::Make : picture::MissingFolder::Refuse);
    });
    if (!output) return failure(output.error());
    auto made = renderColourQr(settings, {}, readers);
    if (!made) return made;
    if (auto written = guarded(kSaving, [&] { return picture::writePng(*output, made->image); }); !written)
        return failure(written.error());
    return made;
}

}  // namespace tarvo::qrcode
