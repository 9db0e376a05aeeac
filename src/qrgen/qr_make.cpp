/*
 * Turns settings into a finished colour QR image and, on request, a PNG file. The text becomes a
 * module grid first, because the grid's size fixes the module width and so the side of the
 * backdrop that the picture rows are scaled into. Grid and backdrop are then blended, with or
 * without trial decoding. Exceptions from either stage end as a false return with a message.
 */
#include "qrgen/qr_make.h"

#include <exception>
#include <new>

#include "qrgen/picture_io.h"
#include "qrgen/png_io.h"
#include "qrgen/qr_blend.h"
#include "qrgen/qr_check.h"
#include "qrgen/qr_grid.h"

namespace tarvo::qrgen {

namespace {

// Returns false so that callers can report and leave in one statement; a null error just drops the
// message.
bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

bool render(const platform::QrSettings& settings, MadeQr* made, std::string* error, Verification verification) {
    const auto level = parseLevel(settings.level);
    if (!level) return fail(error, "不支持的纠错等级：" + settings.level);
    const std::string& words = settings.words;
    if (words.size() > maxBytes(*level))
        return fail(error, "内容太长：纠错等级" + settings.level + "的二维码最多容纳" + std::to_string(maxBytes(*level)) +
                               "字节，当前内容有" + std::to_string(words.size()) + "字节（UTF-8）");

    // settings.version is only a lower bound, so the grid's own version is the one reported in
    // made.
    const auto grid = encodeBytes(words, settings.version, *level);
    if (!grid) return fail(error, "内容无法编码成二维码");
    // For a 21-module grid, 29 modules with the quiet zone give (640 + 28) / 29 = 23 pixels each,
    // an image 667 pixels wide.
    const int m = chooseModulePixels(grid->size());

    // The picture goes straight from the file into the small backdrop, never held whole.
    BackdropBuilder builder(grid->size() * m, PictureTone{settings.colorized, settings.contrast, settings.brightness});
    if (!readPictureRows(settings.picture, builder, grid->size() * m, error)) return false;
    const RgbImage backdrop = builder.finish();

    // Set before any decoding, so a false return can leave these filled in without a new image.
    made->version = grid->version();
    made->modulePixels = m;
    if (verification == Verification::FixedStep) {
        made->image = blend(*grid, backdrop, m, strengthStep(kFixedStrengthStep));
        made->strengthStep = kFixedStrengthStep;
        return true;
    }

    // Step by step towards the plain code until a real decoder gives back exactly the content.
    // The plain code is as strong as it gets: there a decode at full size is proof enough.
    for (int step = 0; step < strengthSteps(); ++step) {
        RgbImage image = blend(*grid, backdrop, m, strengthStep(step));
        const bool plain = step == strengthSteps() - 1;
        if (plain ? decodesTo(image, words) : scansAs(image, grid->size() + 2 * kQuietZone, words)) {
            made->image = std::move(image);
            made->strengthStep = step;
            return true;
        }
    }
    return fail(error, "生成的二维码无法被识别，已放弃保存");
}

}  // namespace

bool renderColourQr(const platform::QrSettings& settings, MadeQr* made, std::string* error,
                    Verification verification) {
    try {
        return render(settings, made, error, verification);
    } catch (const std::bad_alloc&) {
        // Must precede the std::exception handler, which would also match bad_alloc.
        return fail(error, "内存不足，无法生成二维码");
    } catch (const std::exception& e) {
        return fail(error, std::string("生成二维码时出错：") + e.what());
    }
}

bool makeColourQr(const platform::QrSettings& settings, std::string* error, MadeQr* made) {
    MadeQr local;
    // Gives the rendering a place to write when the caller passes no made.
    MadeQr& result = made ? *made : local;
    if (!renderColourQr(settings, &result, error)) return false;
    try {
        return writePng(pathFromUtf8(settings.saveName), result.image, error);
    } catch (const std::exception& e) {
        return fail(error, std::string("保存图片时出错：") + e.what());
    }
}

}  // namespace tarvo::qrgen
