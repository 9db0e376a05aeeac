#pragma once
// Writing the result as PNG (or any image file) without ever leaving half a file.
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "picture/image.h"
#include "platform/output_file.h"
#include "result.h"

namespace tarvo::picture {

/// What to do when the folder of an output is missing: refuse, or (for the QR screen's own
/// folder) make it when writing.
enum class MissingFolder { Refuse, Make };

/// An output name looked at and found usable.
struct CheckedOutput {
    platform::OutputTarget target;
    bool makeFolder = false;
};

/// Looks at an output before any work goes into it: a folder, a missing folder, a read-only file,
/// a loop of links or a folder that takes no new file is refused with a reason that names it;
/// nothing is left changed.
Result<CheckedOutput> checkOutput(const std::filesystem::path& path, MissingFolder missing = MissingFolder::Refuse);

/// Writes the image as an 8-bit RGB PNG: a file through a temporary file in the same folder,
/// renamed over the target (links followed) only when complete; a pipe or a device straight
/// through. On failure, the Chinese reason, and a file left as it was.
Result<void> writePng(const CheckedOutput& output, const RgbImage& image);

/// checkOutput, then writePng.
Result<void> writePng(const std::filesystem::path& path, const RgbImage& image,
                      MissingFolder missing = MissingFolder::Refuse);

/// Writes a file as writePng does, its bytes made by `fill` into the stream, only when `fill`
/// succeeded: fill's failure is returned as it is, and nothing is written.
Result<void> writeImageFile(const CheckedOutput& output, const std::function<Result<void>(std::ostream&)>& fill);

/// checkOutput, then writeImageFile.
Result<void> writeImageFile(const std::filesystem::path& path, const std::function<Result<void>(std::ostream&)>& fill,
                            MissingFolder missing = MissingFolder::Refuse);

/// The same PNG file's bytes, for a caller that sends them elsewhere (standard output).
Result<std::string> encodePng(const RgbImage& image);

}  // namespace tarvo::picture
