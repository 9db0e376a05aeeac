#pragma once
// The QR readers the program carries, each behind the same call, for the capture battery.
#include <span>

#include "result.h"

namespace tarvo::qrcode::verify {

/// Reads the first QR code in an 8-bit grey image (rows packed): copies at most capacity bytes of
/// its content, as the text the reader shows in UTF-8, to out and returns the text's full length;
/// -1 when none is found, -2 on error.
using ReadQr = long (*)(const unsigned char* grey, int width, int height, unsigned char* out, long capacity);

struct Reader {
    const char* name;
    ReadQr read;
};

/// The readers, ZXing first, then zbar, on every platform (on Linux loaded on first call); the
/// Chinese reason when they cannot be had.
Result<std::span<const Reader>> qrReaders();

/// Where a maker takes its readers from: qrReaders, or a test's own.
using ReaderSource = Result<std::span<const Reader>> (*)();

}  // namespace tarvo::qrcode::verify
