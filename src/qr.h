#pragma once

namespace tarvo::qrmaker {
class QrGenerator;
}

namespace tarvo::qr {

/// Menu 0011: asks for a text and a picture and makes the colour QR code image qrimg/myqr.png.
void run();

/// Hands menu 0011 another generator (tests: a recording one); nullptr: the colour one again.
void useGenerator(qrmaker::QrGenerator* generator);

}  // namespace tarvo::qr
