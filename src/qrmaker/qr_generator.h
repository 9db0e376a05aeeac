#pragma once
// The screens' and the commands' way to the code maker: the QR code made from a picture path as
// the user handed it over. Portable; the commands and menu 0011 each hold one.
#include <cstdint>
#include <string>

#include "picture/gif_write.h"
#include "qrcode/qr_settings.h"
#include "paths/handed_path.h"
#include "result.h"

namespace tarvo::qrmaker {

/// What the screens and commands ask the generator for: the code maker's own settings.
using QrSettings = qrcode::QrSettings;

/// Makes a colour QR code image with a picture worked in and writes it as PNG, or as a GIF
/// (animated as the picture is) when settings.saveName ends in ".gif".
class QrGenerator {
public:
    virtual ~QrGenerator() = default;
    /// Fails with a Chinese reason; no file is left half-written.
    virtual Result<void> generate(const QrSettings& settings) = 0;
    /// The same code as the bytes of a PNG file, settings.saveName unused (for standard output).
    virtual Result<std::string> generatePng(const QrSettings& settings) = 0;
    /// The code as a GIF, handed to `write` piece by piece as each frame is made, settings.saveName
    /// unused (for standard output). On failure `write` may have had part of the file.
    virtual Result<void> generateGif(const QrSettings& settings, const picture::ByteSink& write) = 0;
    /// Loads ahead what every code needs (the decoders), so that codes made at once share what
    /// was loaded once; a failure here is met again, with its reason, by the codes.
    virtual void prepare() {}
    /// About the most memory making one code of this side takes (0: the usual size), in bytes;
    /// 0 when it does not matter.
    virtual std::uint64_t peakMemory(int /*side*/) const { return 0; }
};

/// The generator of every platform: the portable code maker, paths as UTF-8 (they become wide
/// inside it on Windows), the picture taken as this system hands paths over.
class ColourQrGenerator final : public QrGenerator {
public:
    Result<void> generate(const QrSettings& settings) override;
    Result<std::string> generatePng(const QrSettings& settings) override;
    Result<void> generateGif(const QrSettings& settings, const picture::ByteSink& write) override;
    void prepare() override;
    std::uint64_t peakMemory(int side) const override;
};

/// The portable generator, the picture taken as handed over (quoted, a file URI, "~/") where
/// the path as typed names nothing; a failure still names the path as typed.
Result<void> makeColourQrFromAnswer(const QrSettings& settings, const paths::HandedPathRules& rules);

}  // namespace tarvo::qrmaker
