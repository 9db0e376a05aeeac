#pragma once
// Writing the result as PNG without ever leaving half a file.
#include <filesystem>
#include <string>

#include "picture/image.h"
#include "result.h"

namespace tarvo::qrgen {

/// Writes the image as an 8-bit RGB PNG through a temporary file in the same folder, renamed
/// over the target only when complete; the folder is made when missing. On failure, the Chinese
/// reason, and the target left as it was.
Result<void> writePng(const std::filesystem::path& path, const RgbImage& image);

/// Whether writePng could write there, found before the image is made: the target is no folder,
/// its folder is one (or can be made: what of it is there is a folder) and takes a new file. The
/// same reasons as writePng's.
Result<void> checkOutput(const std::filesystem::path& path);

/// The same PNG file's bytes, for a caller that sends them elsewhere (standard output).
Result<std::string> encodePng(const RgbImage& image);

}  // namespace tarvo::qrgen
