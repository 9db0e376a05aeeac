#pragma once
// libpng's handles as the reader and the writer hold them. Its own handlers write to stderr; the
// user sees only our Chinese reason.
#include <png.h>

namespace tarvo::picture {

[[noreturn]] inline void pngQuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
inline void pngIgnoreWarning(png_structp, png_const_charp) {}

/// The two handles of one read or write, quiet, destroyed on every path; png or info is null when
/// libpng had no memory for it.
enum class PngIo { Read, Write };

template <PngIo Io>
struct PngHandles {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngHandles() {
        if constexpr (Io == PngIo::Write)
            png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngQuietError, pngIgnoreWarning);
        else
            png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngQuietError, pngIgnoreWarning);
        if (png) info = png_create_info_struct(png);
    }
    ~PngHandles() {
        if constexpr (Io == PngIo::Write)
            png_destroy_write_struct(&png, &info);
        else
            png_destroy_read_struct(&png, &info, nullptr);
    }
    PngHandles(const PngHandles&) = delete;
    PngHandles& operator=(const PngHandles&) = delete;
};

}  // namespace tarvo::picture
