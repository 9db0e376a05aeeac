#pragma once
// Reading any PNG a user may have, and writing the result without ever leaving half a file.
#include <cstdint>
#include <filesystem>
#include <string>

#include "qrgen/image.h"

namespace tarvo::qrgen {

/// Largest picture accepted, in pixels: a tiny compressed file can claim a huge image.
constexpr std::uint64_t kMaxPicturePixels = 40'000'000;

/// A path typed as UTF-8, as the file system wants it on every platform.
std::filesystem::path pathFromUtf8(const std::string& text);

/// Reads a PNG of any colour type, bit depth and interlacing as 8-bit RGB rows, handed to the
/// sink top to bottom; transparent parts are laid over white. Pictures over kMaxPicturePixels
/// are refused before any row is read. false with a Chinese reason in *error (the sink may
/// then have had some rows).
bool readPngRows(const std::filesystem::path& path, RowSink& sink, std::string* error);

/// The same, into one image in memory.
bool readPng(const std::filesystem::path& path, RgbImage* image, std::string* error);

/// Writes the image as an 8-bit RGB PNG through a temporary file in the same folder, renamed
/// over the target only when complete; the folder is made when missing. false with a Chinese
/// reason in *error, and the target left as it was.
bool writePng(const std::filesystem::path& path, const RgbImage& image, std::string* error);

}  // namespace tarvo::qrgen
