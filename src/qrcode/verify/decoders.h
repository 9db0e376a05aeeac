#pragma once
// The QR readers the program carries, each behind the same call, for the capture battery.
#include <string>
#include <vector>

namespace tarvo::qrgen {

/// Reads the first QR code in an 8-bit grey image (rows packed): copies at most capacity bytes of
/// its content to out and returns the content's full length; -1 when none is found, -2 on error.
using ReadQr = long (*)(const unsigned char* grey, int width, int height, unsigned char* out, long capacity);

struct Reader {
    const char* name;
    ReadQr read;
};

/// The readers this build has, loaded on first call (ZXing first, then zbar). Empty, with a
/// Chinese reason in *error, when none can be had.
const std::vector<Reader>& qrReaders(std::string* error);

}  // namespace tarvo::qrgen
