#include "file_read.h"

namespace tarvo {

std::size_t ReadFile::read(void* buffer, std::size_t n) {
    if (!file_ || n == 0) return 0;
    const std::size_t got = std::fread(buffer, 1, n, file_.get());
    if (got < n) std::clearerr(file_.get());  // a later seek may still succeed
    return got;
}

}  // namespace tarvo
