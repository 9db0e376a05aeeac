#pragma once
#include <string>

namespace tarvo::platform {

/// What the QR screen asks the generator for.
struct QrSettings {
    std::string words;       // content, UTF-8
    int version = 1;         // smallest symbol version wanted; grows to fit
    std::string level = "H"; // error correction
    std::string picture;     // path of the picture worked into the code
    bool colorized = true;   // keep the picture's colours
    double contrast = 1.0;
    double brightness = 1.0;
    std::string saveName = "qrimg/myqr.png";
};

/// Makes a colour QR code image with a picture worked in and writes it as PNG.
class QrGenerator {
public:
    virtual ~QrGenerator() = default;
    /// Returns false with a Chinese reason in *error; no file is left half-written.
    virtual bool generate(const QrSettings& settings, std::string* error) = 0;
};

struct HandedPathRules;

/// The portable generator, the picture taken as handed over (quoted, a file URI, "~/") where
/// the path as typed names nothing; a failure still names the path as typed.
bool makeColourQrFromAnswer(const QrSettings& settings, const HandedPathRules& rules, std::string* error);

}  // namespace tarvo::platform
