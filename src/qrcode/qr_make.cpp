#include "qrcode/qr_make.h"

#include <algorithm>
#include <exception>
#include <new>
#include <span>
#include <vector>

#include "picture/picture_io.h"
#include "picture/png_write.h"
#include "picture/utf8_path.h"
#include "qrcode/free_bits.h"
#include "qrcode/qr_blend.h"
#include "qrcode/verify/qr_check.h"
#include "qrcode/verify/decoders.h"
#include "qrcode/qr_grid.h"
#include "qrcode/weak_modules.h"

namespace tarvo::qrgen {

namespace {

// How much a failing capture raises the margins: of its weak modules, or (when the simple reader
// finds nothing weak, or the same capture fails again) of every module. A weak module is raised
// by a base and by as much again as it falls short in the capture, up to a most: a module only
// just short costs little picture, and one read far wrong is made firm at once rather than over
// more rounds (each of which raises every weak module again). The wide raise starts small, as
// the blend's own views keep a margin everywhere already and every step of it costs picture, and
// doubles each time it is needed again: a capture that keeps failing gets its firm code within
// the rounds.
// Chosen with bench/qr_scan (full set, seed 7); reported on its held-out family, seed 20261215.
constexpr int kWeakRaise = 8;
constexpr int kWeakRaiseMost = 32;
constexpr int kWideRaise = 4;
// Modules read right by no more lightness steps than this count as weak.
// Chosen with bench/qr_scan (quick set, seed 7); reported on its held-out family, seed 20261215.
constexpr int kWeakSlack = 8;

Result<MadeQr> render(const QrSettings& settings, const BlendTuning& tuning) {
    const auto level = parseLevel(settings.level);
    if (!level) return failure("不支持的纠错等级：" + settings.level);
    const std::string& words = settings.words;
    const std::size_t most = maxBytes(*level, settings.markUtf8 && marksUtf8(words));
    if (words.size() > most)
        return failure("内容太长：纠错等级" + settings.level + "的二维码最多容纳" + std::to_string(most) +
                       "字节，当前内容有" + std::to_string(words.size()) + "字节（UTF-8）");

    const auto encoded = encodeBytes(words, settings.version, *level, settings.markUtf8);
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
    BackdropBuilder builder(encoded->size() * m, PictureTone{settings.colorized, settings.contrast, settings.brightness});
    if (auto read = readPictureRows(settings.picture, builder, encoded->size() * m); !read) return failure(read.error());
    const RgbImage backdrop = builder.finish();
    // The mask that already agrees best with the picture, then the free bits after the message
    // set to follow it: less of the picture has to change.
    const std::vector<int> leaning = pictureLeaning(*encoded, backdrop, m, tuning);
    const ModuleGrid grid = fitFreeBits(chooseMask(*encoded, *level, leaning), *level, words, leaning);

    // Without a decoder nothing can be proved: an image that may not scan must not be saved, and
    // "does not scan" would be the wrong reason.
    const auto loaded = qrReaders();
    if (!loaded) return failure("生成二维码时出错：" + loaded.error() + "，未保存");
    const std::span<const Reader> readers = *loaded;

    MadeQr made;
    made.version = grid.version();
    made.modulePixels = m;
    const int n = grid.size();
    const std::size_t pairs = captures().size() * readers.size();
    std::vector<bool> excused(pairs, false), plainTried(pairs, false);
    std::vector<int> margins(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), tuning.margin);
    RgbImage plain;  // made when first needed
    std::size_t lastFailure = pairs;
    int wideRaise = kWideRaise;

    // Strengthen only where the failing capture shows weak modules, until every capture reads.
    RgbImage image;
    GreyImage grey;
    BlendScratch scratch;
    for (int round = 0; round < kMaxRounds;) {
        if (grey.width == 0) {
            image = blend(grid, backdrop, m, margins, tuning, &scratch);
            grey = toGrey(image);
        }
        const BatteryOutcome outcome = runBattery(readers, grey, across, words, &excused);
        if (outcome.passed) {
            made.image = std::move(image);
            made.rounds = round + 1;
            made.excused = std::move(excused);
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
    // The last resort: the plain code, as strong as it gets.
    if (plain.width == 0) plain = plainCodeImage(grid, m);
    if (decodesTo(readers, plain, words)) {
        made.image = std::move(plain);
        made.rounds = kMaxRounds;
        made.plain = true;
        made.excused = std::move(excused);
        return made;
    }
    return failure("生成的二维码无法被识别，已放弃保存");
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
