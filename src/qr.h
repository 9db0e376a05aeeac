#pragma once

namespace tarvo::qr {

/// Menu 0011: asks for a text and a picture and makes the colour QR code image qrimg/myqr.png.
void run();

}  // namespace tarvo::qr
