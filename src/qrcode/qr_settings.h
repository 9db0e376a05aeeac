#pragma once
// What a colour QR code is made from: the words, the symbol's size and strength, the picture and
// how its tone is taken, and where the image goes. The menu's screen fills in its fixed values;
// `tarvo qr` reads them from its options, one set for a code or for a whole list.
#include <string>

#include "picture/tone.h"
#include "qrcode/qr_grid.h"

namespace tarvo::qrcode {

/// Where the QR screen's image goes, relative to the working directory; each visit overwrites it.
inline constexpr const char* kQrSaveName = "qrimg/myqr.png";

/// The largest symbol version.
inline constexpr int kMaxVersion = 40;

struct QrSettings {
    std::string words;       // content, UTF-8
    int version = 1;         // smallest symbol version wanted (1-kMaxVersion); grows to fit
    EcLevel level = EcLevel::H;  // error correction
    std::string picture;     // path of the picture worked into the code
    std::string pictureName; // how a reason names the picture (as the user typed it); empty: by its path
    bool colorized = true;   // false: a black-and-white code with the picture in grey
    double contrast = 1.0;   // the picture's contrast about its mean grey (kLeastToneFactor-kMostToneFactor)
    double brightness = 1.0; // a factor on the picture's light (the same range)
    std::string saveName = kQrSaveName;
    bool makeFolder = false;  // the folder of saveName is made when missing (the QR screen's qrimg)
    // Content outside ASCII says it is UTF-8 (ECI 26): unmarked, a reader may take it for
    // ISO-8859-1, the symbol's default, or guess Shift JIS, and show other characters. The read
    // rates bench/qr_scan --mark-utf8 measured against unmarked codes differ by noise only.
    bool markUtf8 = true;
    int side = 0;            // the image's side in pixels; 0: about 640, as the symbol's size gives
};

}  // namespace tarvo::qrcode
