#pragma once
// Reading any PNG a user may have, and writing the result without ever leaving half a file.
#include <cstdint>
#include <filesystem>
#include <string>

#include "picture/image.h"
#include "picture/picture_io.h"

namespace tarvo::qrgen {

/// A path typed as UTF-8, as the file system wants it on every platform. On Windows, text that
/// is not UTF-8 throws (readPictureRows takes the text itself and answers that case).
std::filesystem::path pathFromUtf8(const std::string& text);

/// Reads a picture at full size as readPictureRows does: PNG of any colour type, bit depth and
/// interlacing, and every other format read there.
bool readPngRows(const std::filesystem::path& path, RowSink& sink, std::string* error);

/// The same, into one image in memory.
bool readPng(const std::filesystem::path& path, RgbImage* image, std::string* error);

/// Writes the image as an 8-bit RGB PNG through a temporary file in the same folder, renamed
/// over the target only when complete; the folder is made when missing. false with a Chinese
/// reason in *error, and the target left as it was.
bool writePng(const std::filesystem::path& path, const RgbImage& image, std::string* error);

}  // namespace tarvo::qrgen
