#pragma once
// zbar's QR reader behind a plain C interface, the second opinion beside ZXing. On Linux it sits
// in the same module as ZXing, loaded on first use; the Windows program links it in.
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define TARVO_ZBAR_EXPORT
#else
#define TARVO_ZBAR_EXPORT __attribute__((visibility("default")))
#endif

/// Decodes the first QR code found in an 8-bit grey image of width x height pixels, rows packed
/// without padding. The content comes back as the text zbar shows (UTF-8, read in the character
/// set the code declares, or zbar's guess when it declares none). Copies at most capacity bytes
/// of it to out and returns its full length; -1 when no QR code is found, -2 on bad arguments or
/// an internal error.
TARVO_ZBAR_EXPORT long tarvo_zbar_decode_qr(const unsigned char* grey, int width, int height, unsigned char* out,
                                            long capacity);

typedef long (*tarvo_zbar_decode_qr_fn)(const unsigned char*, int, int, unsigned char*, long);

#ifdef __cplusplus
}  // extern "C"
#endif
