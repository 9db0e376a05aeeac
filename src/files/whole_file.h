#pragma once
// Writing a file the user names without ever leaving half of it: the bytes go to a temporary file
// in the same folder, renamed over the target only when all are written.
#include <filesystem>
#include <string_view>

#include "result.h"

namespace tarvo {

/// Writes the bytes as the whole file, making its folder when missing. On failure the Chinese
/// reason (the caller names the file), and the target left as it was.
Result<void> writeWholeFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tarvo
