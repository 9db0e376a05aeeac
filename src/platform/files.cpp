/*
 * Reads a file into memory in 64 KiB chunks, with the size limit checked on the opened file and
 * again as the chunks come in.
 */
#include "platform/files.h"

#include "file_read.h"

namespace tarvo::platform {

FileReadError readRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string* bytes) {
    OpenedFile opened = openRegularFile(path);
    switch (opened.refusal) {
    case OpenRefusal::None:
        break;
    case OpenRefusal::Directory:
    case OpenRefusal::NotRegular:
        return FileReadError::NotRegular;
    case OpenRefusal::Missing:
    case OpenRefusal::Unreadable:
        return FileReadError::CannotOpen;
    }
    if (opened.file.size() > maxBytes) return FileReadError::TooLarge;
    // Earlier refusals leave *bytes as it was; from here on a TooLarge return leaves the chunks
    // read so far in it.
    bytes->clear();
    bytes->reserve(static_cast<std::size_t>(opened.file.size()));
    char chunk[65536];
    for (;;) {
        const std::size_t n = opened.file.read(chunk, sizeof chunk);
        if (n == 0) return FileReadError::None;
        // The file may have grown since it was opened.
        if (bytes->size() + n > maxBytes) return FileReadError::TooLarge;
        bytes->append(chunk, n);
    }
}

}  // namespace tarvo::platform
