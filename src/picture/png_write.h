#pragma once
// Writing the result as PNG (or any image file) without ever leaving half a file.
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "picture/image.h"
#include "result.h"

namespace tarvo::qrgen {

/// Writes the image as an 8-bit RGB PNG through a temporary file in the same folder, renamed
/// over the target only when complete; the folder is made when missing. On failure, the Chinese
/// reason, and the target left as it was.
Result<void> writePng(const std::filesystem::path& path, const RgbImage& image);

/// Writes a file as writePng does, its bytes made by `fill` into the stream: through a temporary
/// file renamed over the target only when `fill` succeeded and every byte was written. fill's
/// failure is returned as it is; a stream that failed gives the reason writePng gives.
Result<void> writeImageFile(const std::filesystem::path& path, const std::function<Result<void>(std::ostream&)>& fill);
/// Whether writePng could write there, found before the image is made: the target is no folder,
/// its folder is one (or can be made: what of it is there is a folder) and takes a new file. The
/// same reasons as writePng's.
Result<void> checkOutput(const std::filesystem::path& path);

/// The same PNG file's bytes, for a caller that sends them elsewhere (standard output).
Result<std::string> encodePng(const RgbImage& image);

}  // namespace tarvo::qrgen
