#include "files/regular_file.h"

namespace tarvo::files {

namespace {

std::string refusalReason(FileRefusal refusal) {
    switch (refusal) {
        case FileRefusal::Directory:
        case FileRefusal::NotRegular: return "不是普通文件";
        case FileRefusal::Missing:
        case FileRefusal::LinkLoop:
        case FileRefusal::Unreadable: break;
    }
    return "无法打开";
}

/// A size as people write limits: "1 MiB", "64 KiB", else in bytes.
std::string sizeText(std::size_t bytes) {
    constexpr std::size_t kib = 1024;
    if (bytes >= kib * kib && bytes % (kib * kib) == 0) return std::to_string(bytes / (kib * kib)) + " MiB";
    if (bytes >= kib && bytes % kib == 0) return std::to_string(bytes / kib) + " KiB";
    return std::to_string(bytes) + " 字节";
}

}  // namespace

Result<void> ReadFile::seek(std::uint64_t offset) {
    if (!file_) return failure("文件没有打开");
    if (offset > size_) return failure("读取位置超出文件末尾");
    if (!platform::seekNative(file_.get(), offset)) return failure("无法移动文件的读取位置");
    return {};
}

OpenedFile openRegularFile(const std::filesystem::path& path) {
    OpenedFile opened;
    const platform::NativeFile native = platform::openRegularNative(path);
    if (!native.file) {
        opened.refusal = native.refusal;
        return opened;
    }
    opened.file.file_.reset(native.file);
    opened.file.size_ = native.size;
    return opened;
}

std::size_t ReadFile::read(void* buffer, std::size_t n) {
    if (!file_ || n == 0) return 0;
    const std::size_t got = std::fread(buffer, 1, n, file_.get());
    if (got < n) std::clearerr(file_.get());  // a later seek may still succeed
    return got;
}

Result<std::string> readRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
    OpenedFile opened = openRegularFile(path);
    if (opened.refusal) return failure(refusalReason(*opened.refusal));
    const std::string tooLarge = "文件大于" + sizeText(maxBytes);
    if (opened.file.size() > maxBytes) return failure(tooLarge);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(opened.file.size()));
    char chunk[65536];
    for (;;) {
        const std::size_t n = opened.file.read(chunk, sizeof chunk);
        if (n == 0) return bytes;
        // The file may have grown since it was opened.
        if (bytes.size() + n > maxBytes) return failure(tooLarge);
        bytes.append(chunk, n);
    }
}

}  // namespace tarvo::files
