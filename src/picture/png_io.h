#pragma once
// Writing the result as PNG without ever leaving half a file, and paths typed as UTF-8.
#include <cstdint>
#include <filesystem>
#include <string>

#include "picture/image.h"
#include "picture/picture_io.h"

namespace tarvo::qrgen {

/// A path typed as UTF-8, as the file system wants it on every platform. On Windows, text that
/// is not UTF-8 throws (readPictureRows takes the text itself and answers that case).
std::filesystem::path pathFromUtf8(const std::string& text);

/// Writes the image as an 8-bit RGB PNG through a temporary file in the same folder, renamed
/// over the target only when complete; the folder is made when missing. false with a Chinese
/// reason in *error, and the target left as it was.
bool writePng(const std::filesystem::path& path, const RgbImage& image, std::string* error);

}  // namespace tarvo::qrgen
