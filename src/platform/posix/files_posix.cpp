#include <system_error>

#include "platform/posix/native.h"

namespace tarvo::platform::posix {

std::filesystem::path PosixDataFolders::holidays() {
    const auto here = programFolder();
    if (here.empty()) return {};  // never relative to the working directory
    // <prefix>/bin/tarvo finds <prefix>/share/tarvo/holidays; in the build tree the program sits
    // beside share/.
    for (const auto& folder : {here / ".." / "share" / "tarvo" / "holidays", here / "share" / "tarvo" / "holidays"}) {
        std::error_code ec;
        if (std::filesystem::is_directory(folder, ec)) return folder.lexically_normal();
    }
    return {};
}

}  // namespace tarvo::platform::posix
