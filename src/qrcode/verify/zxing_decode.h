#pragma once
// ZXing's QR reader behind a plain C interface: on Linux it lives in a module loaded on first use,
// so that its C++ shared libraries are not loaded at every start of the program.
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define TARVO_ZXING_EXPORT
#else
#define TARVO_ZXING_EXPORT __attribute__((visibility("default")))
#endif

/// Decodes the first QR code found in an 8-bit image of width x height pixels, channels bytes a
/// pixel (1 grey, 3 RGB), rows packed without padding. Its content comes back as the text ZXing
/// shows (UTF-8, read in the character set the code declares, or ZXing's guess when it declares
/// none). Copies at most capacity bytes of it to out and returns its full length (which may
/// exceed capacity: call again with more room); -1 when no QR code is found, -2 on bad arguments
/// or an internal error.
/// Never throws.
TARVO_ZXING_EXPORT long tarvo_zxing_decode_qr(const unsigned char* pixels, int width, int height, int channels,
                                              unsigned char* out, long capacity);

typedef long (*tarvo_zxing_decode_qr_fn)(const unsigned char*, int, int, int, unsigned char*, long);

#ifdef __cplusplus
}  // extern "C"
#endif
