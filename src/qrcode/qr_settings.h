#pragma once
// What a colour QR code is made from: the words, the symbol's size and strength, the picture and
// how its colours are taken, and where the image goes.
#include <string>

namespace tarvo::qrgen {

struct QrSettings {
    std::string words;       // content, UTF-8
    int version = 1;         // smallest symbol version wanted; grows to fit
    std::string level = "H"; // error correction
    std::string picture;     // path of the picture worked into the code
    bool colorized = true;   // keep the picture's colours
    double contrast = 1.0;
    double brightness = 1.0;
    std::string saveName = "qrimg/myqr.png";
    // Content outside ASCII says it is UTF-8 (ECI 26). Off: bench/qr_scan --mark-utf8 measured
    // ZXing and WeChat reading marked codes a little less often than unmarked ones.
    bool markUtf8 = false;
    int side = 0;            // the image's side in pixels; 0: about 640, as the symbol's size gives

};

}  // namespace tarvo::qrgen
