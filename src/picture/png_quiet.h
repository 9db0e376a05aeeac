#pragma once
// libpng's own handlers write to stderr; the user sees only our Chinese reason.
#include <png.h>

namespace tarvo::qrgen {

[[noreturn]] inline void pngQuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
inline void pngIgnoreWarning(png_structp, png_const_charp) {}

}  // namespace tarvo::qrgen
