#pragma once
// Writing a file the user names as careful tools do (platform/output_file.h): a file is replaced
// whole or not at all, a link's target is written and the link stays, a pipe or a device is
// written into; a folder, a missing folder and a read-only file are refused.
#include <filesystem>
#include <string_view>

#include "result.h"

namespace tarvo::files {

/// Writes the bytes as the whole file; its folder is made when missing only with `makeFolder`
/// (a command's own default folder). On failure the Chinese reason (the caller names the file),
/// and the target left as it was.
Result<void> writeWholeFile(const std::filesystem::path& path, std::string_view bytes, bool makeFolder = false);

}  // namespace tarvo::files
