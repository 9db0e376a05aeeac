// Files: opening only regular files, how paths are handed over here, and the data installed with
// the program.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/posix/native.h"

namespace tarvo::platform {

bool seekNative(std::FILE* file, std::uint64_t offset) {
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

NativeFile openRegularNative(const std::filesystem::path& path) {
    NativeFile opened;
    // Without O_NONBLOCK, opening a FIFO waits until someone writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Refused, it may still be a folder (without read permission), or nothing this process can
        // see (a folder on the way it may not enter).
        const int why = errno;
        struct stat seen {};
        if (why == ELOOP)
            opened.refusal = FileRefusal::LinkLoop;
        else if (why == ENOENT || why == ENOTDIR)
            opened.refusal = FileRefusal::Missing;
        else if (::stat(path.c_str(), &seen) != 0)
            opened.refusal = errno == ELOOP ? FileRefusal::LinkLoop : FileRefusal::Missing;
        else
            opened.refusal = S_ISDIR(seen.st_mode) ? FileRefusal::Directory : FileRefusal::Unreadable;
        return opened;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        opened.refusal = S_ISDIR(st.st_mode) ? FileRefusal::Directory : FileRefusal::NotRegular;
        ::close(fd);
        return opened;
    }
    // Regular files ignore the flag; cleared all the same, so reads stay plain blocking reads.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        opened.refusal = FileRefusal::Unreadable;
        return opened;
    }
    opened.file = file;
    opened.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return opened;
}

// A shell expands "~/" from HOME; only an absolute folder is taken.
PathForms localPathForms() {
    PathForms forms;
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') forms.home = home;
    return forms;
}

}  // namespace tarvo::platform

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
