#pragma once
// The QR readers the program carries, each behind the same call, for the capture battery.
#include <span>

#include "result.h"

namespace tarvo::qrgen {

/// Reads the first QR code in an 8-bit grey image (rows packed): copies at most capacity bytes of
/// its content to out and returns the content's full length; -1 when none is found, -2 on error.
using ReadQr = long (*)(const unsigned char* grey, int width, int height, unsigned char* out, long capacity);

struct Reader {
    const char* name;
    ReadQr read;
};

/// The readers this build has, loaded on first call (ZXing first, then zbar), never empty; the
/// Chinese reason when none can be had.
Result<std::span<const Reader>> qrReaders();

}  // namespace tarvo::qrgen
