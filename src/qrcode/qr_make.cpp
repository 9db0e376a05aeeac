#include "qrcode/qr_make.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "picture/picture_io.h"
#include "picture/png_write.h"
#include "picture/tone.h"
#include "picture/utf8_path.h"
#include "qrcode/free_choices.h"
#include "qrcode/qr_blend.h"
#include "qrcode/qr_tuning.h"
#include "qrcode/verify/qr_check.h"
#include "qrcode/verify/decoders.h"
#include "qrcode/qr_grid.h"
#include "qrcode/weak_modules.h"

namespace tarvo::qrgen {

namespace {

using tuned::kMaxRounds;
using tuned::kWeakRaise;
using tuned::kWeakRaiseMost;
using tuned::kWeakSlack;
using tuned::kWideRaise;

/// The symbol with its free choices made, and the picture it is drawn over.
struct Prepared {
    ModuleGrid grid;
    int modulePixels;
    RgbImage backdrop;
};

/// The first step: the symbol for these words, the backdrop at its size, and the mask and free
/// bits that follow the picture.
Result<Prepared> prepare(const QrSettings& settings, const BlendTuning& tuning) {
    const EcLevel level = settings.level;
    const std::string& words = settings.words;
    if (settings.version < 1 || settings.version > kMaxVersion)
        return failure("版本须在1到" + std::to_string(kMaxVersion) + "之间");
    if (!toneFactorInRange(settings.contrast) || !toneFactorInRange(settings.brightness))
        return failure("对比度和亮度须在0.1到10之间");
    // Marked as UTF-8, other bytes would show as other characters, and the readers' text could
    // never match: say so now rather than after every round has failed.
    if (settings.markUtf8 && marksUtf8(words) && !isUtf8(words))
        return failure("内容不是有效的UTF-8文本，无法生成二维码");
    const std::size_t most = maxBytes(level, settings.markUtf8 && marksUtf8(words));
    if (words.size() > most)
        return failure(std::string("内容太长：纠错等级") + levelName(level) + "的二维码最多容纳" +
                       std::to_string(most) + "字节，当前内容有" + std::to_string(words.size()) + "字节（UTF-8）");
    const auto encoded = encodeBytes(words, settings.version, level, settings.markUtf8);
    if (!encoded) return failure("内容无法编码成二维码");
    const int across = encoded->size() + 2 * kQuietZone;
    int m = chooseModulePixels(encoded->size());
    if (settings.side != 0) {
        // Whole pixels a module; what is left of the side widens the quiet zone.
        if (settings.side < 0 || settings.side > kMaxSide)
            return failure("图片边长须在1到" + std::to_string(kMaxSide) + "像素之间");
        m = settings.side / across;
        if (m < kMinModulePixels)
            return failure("图片边长太小：这段内容的二维码至少需要" + std::to_string(across * kMinModulePixels) + "像素");
    }

    // The picture goes straight from the file into the small backdrop, never held whole.
    BackdropBuilder builder(encoded->size() * m);
    if (auto read = readPictureRows(settings.picture, builder, encoded->size() * m); !read) return failure(read.error());
    RgbImage backdrop = builder.finish();
    // The picture's tone is set before anything follows it: the free choices aim at what shows.
    adjustTone(backdrop, PictureTone{settings.contrast, settings.brightness, !settings.colorized});
    ModuleGrid grid = chooseFreely(*encoded, level, words, backdrop, m, tuning);
    return Prepared{std::move(grid), m, std::move(backdrop)};
}

/// The rounds: blend, run the battery, and strengthen where the failing capture shows weak
/// modules, until every capture reads or the rounds run out (nullopt). excused gathers the pairs
/// that cannot read even the plain code so captured; plain is the plain code, made when first
/// needed.
std::optional<MadeQr> strengthen(const Prepared& in, std::span<const Reader> readers, const std::string& words,
                                 const BlendTuning& tuning, std::vector<bool>& excused, RgbImage& plain) {
    const ModuleGrid& grid = in.grid;
    const int m = in.modulePixels;
    const int n = grid.size();
    const int across = n + 2 * kQuietZone;
    std::vector<bool> plainTried(excused.size(), false);
    std::vector<int> margins(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), tuning.margin);
    std::size_t lastFailure = excused.size();
    int wideRaise = kWideRaise;

    RgbImage image;
    GreyImage grey;
    BlendScratch scratch;
    for (int round = 0; round < kMaxRounds;) {
        if (grey.width == 0) {
            image = blend(grid, in.backdrop, m, margins, tuning, &scratch);
            grey = toGrey(image);
        }
        const BatteryOutcome outcome = runBattery(readers, grey, across, words, &excused);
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
            if (plain.width == 0) plain = plainCodeImage(grid, m);
            if (!readsInCapture(readers, toGrey(plain), across, words, outcome.capture, outcome.reader)) {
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
        grey = GreyImage();
        ++round;
    }
    return std::nullopt;
}

Result<MadeQr> render(const QrSettings& settings, const BlendTuning& tuning) {
    auto prepared = prepare(settings, tuning);
    if (!prepared) return failure(prepared.error());

    // Without a decoder nothing can be proved: an image that may not scan must not be saved, and
    // "does not scan" would be the wrong reason.
    const auto loaded = qrReaders();
    if (!loaded) return failure("生成二维码时出错：" + loaded.error() + "，未保存");
    const std::span<const Reader> readers = *loaded;

    std::vector<bool> excused(captures().size() * readers.size(), false);
    RgbImage plain;
    std::optional<MadeQr> made = strengthen(*prepared, readers, settings.words, tuning, excused, plain);
    if (!made) {
        // The last resort: the plain code, as strong as it gets.
        if (plain.width == 0) plain = plainCodeImage(prepared->grid, prepared->modulePixels);
        if (!decodesTo(readers, plain, settings.words)) return failure("生成的二维码无法被识别，已放弃保存");
        made.emplace();
        made->image = std::move(plain);
        made->rounds = kMaxRounds;
        made->plain = true;
    }
    made->version = prepared->grid.version();
    made->modulePixels = prepared->modulePixels;
    made->excused = std::move(excused);
    return std::move(*made);
}

/// The image centred on a white square of `side` pixels: the quiet zone made wider.
RgbImage onSide(const RgbImage& image, int side) {
    if (side <= image.width) return image;
    RgbImage out(side, side, 255);
    const int at = (side - image.width) / 2;
    for (int y = 0; y < image.height; ++y)
        std::copy_n(image.at(0, y), static_cast<std::size_t>(image.width) * 3, out.at(at, at + y));
    return out;
}

}  // namespace

Result<MadeQr> renderColourQr(const QrSettings& settings, const BlendTuning& tuning) {
    try {
        auto made = render(settings, tuning);
        if (made && settings.side > made->image.width) made->image = onSide(made->image, settings.side);
        return made;
    } catch (const std::bad_alloc&) {
        return failure("内存不足，无法生成二维码");
    } catch (const std::exception& e) {
        return failure(std::string("生成二维码时出错：") + e.what());
    }
}

Result<MadeQr> makeColourQr(const QrSettings& settings) {
    auto made = renderColourQr(settings);
    if (!made) return made;
    try {
        if (auto written = writePng(pathFromUtf8(settings.saveName), made->image); !written)
            return failure(written.error());
    } catch (const std::exception& e) {
        return failure(std::string("保存图片时出错：") + e.what());
    }
    return made;
}

}  // namespace tarvo::qrgen
