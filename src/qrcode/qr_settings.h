#pragma once
// What a colour QR code is made from: the words, the symbol's size and strength, the picture and
// how its tone is taken, and where the image goes. The menu's screen fills in its fixed values;
// `tarvo qr` reads them from its options, one set for a code or for a whole list.
#include <string>

#include "picture/tone.h"
#include "qrcode/qr_grid.h"

namespace tarvo::qrgen {

/// Where the QR screen's image goes, relative to the working directory; each visit overwrites it.
inline constexpr const char* kQrSaveName = "qrimg/myqr.png";

/// The largest symbol version.
inline constexpr int kMaxVersion = 40;

struct QrSettings {
    std::string words;       // content, UTF-8
    int version = 1;         // smallest symbol version wanted (1-kMaxVersion); grows to fit
    EcLevel level = EcLevel::H;  // error correction
    std::string picture;     // path of the picture worked into the code
    bool colorized = true;   // false: a black-and-white code with the picture in grey
    double contrast = 1.0;   // the picture's contrast about its mean grey (kLeastToneFactor-kMostToneFactor)
    double brightness = 1.0; // a factor on the picture's light (the same range)
    std::string saveName = kQrSaveName;
    // Content outside ASCII says it is UTF-8 (ECI 26). Off: bench/qr_scan --mark-utf8 measured
    // ZXing and WeChat reading marked codes a little less often than unmarked ones.
    bool markUtf8 = false;
    int side = 0;            // the image's side in pixels; 0: about 640, as the symbol's size gives
};

}  // namespace tarvo::qrgen
