#pragma once
// What a colour QR code is made from: the words, the symbol's size and strength, the picture and
// how its colours are taken, and where the image goes.
#include <string>

namespace tarvo::qrgen {

/// Where the QR screen's image goes, relative to the working directory; each visit overwrites it.
inline constexpr const char* kQrSaveName = "qrimg/myqr.png";

struct QrSettings {
    std::string words;       // content, UTF-8
    int version = 1;         // smallest symbol version wanted; grows to fit
    std::string level = "H"; // error correction
    std::string picture;     // path of the picture worked into the code
    bool colorized = true;   // keep the picture's colours
    double contrast = 1.0;
    double brightness = 1.0;
    std::string saveName = kQrSaveName;
};

}  // namespace tarvo::qrgen
