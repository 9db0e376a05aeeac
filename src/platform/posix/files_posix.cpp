#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/posix/native.h"

namespace tarvo::platform {

namespace {

struct Descriptor {
    int fd;
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

}  // namespace

FileReadError readRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string* bytes) {
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one.
    const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.fd < 0) return FileReadError::CannotOpen;
    struct stat info {};
    if (fstat(file.fd, &info) != 0) return FileReadError::ReadFailed;
    if (!S_ISREG(info.st_mode)) return FileReadError::NotRegular;
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes) return FileReadError::TooLarge;
    bytes->clear();
    bytes->reserve(static_cast<std::size_t>(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(file.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FileReadError::ReadFailed;
        if (n == 0) return FileReadError::None;
        // The file may have grown since fstat.
        if (bytes->size() + static_cast<std::size_t>(n) > maxBytes) return FileReadError::TooLarge;
        bytes->append(chunk, static_cast<std::size_t>(n));
    }
}

std::filesystem::path programFolder() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) return {};
    return self.parent_path();
}

namespace posix {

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

}  // namespace posix

}  // namespace tarvo::platform
