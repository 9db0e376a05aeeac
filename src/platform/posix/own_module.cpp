/*
 * Locates the running executable through /proc and loads shared modules from folders relative to
 * it, so the working directory plays no part in the search.
 */
#include "platform/posix/own_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <system_error>

#include "platform/files.h"

namespace tarvo::platform {

std::filesystem::path programFolder() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) return {};
    return self.parent_path();
}

namespace posix {

void* openOwnModule(const char* fileName, std::string* why) {
    const auto here = programFolder();
    if (here.empty()) {
        *why = "读不到程序自身的位置";
        return nullptr;
    }
    why->clear();
    bool whyFromFile = false;  // the failure of a file that is there says more than a missing one
    for (const auto& folder : {here / ".." / TARVO_PRIVATE_LIBDIR, here / TARVO_PRIVATE_LIBDIR, here}) {
        const auto path = folder / fileName;
        // RTLD_NOW makes an unresolved function fail here, not at its first call.
        if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
        const char* reason = dlerror();
        const bool there = access(path.c_str(), F_OK) == 0;
        // The first reason is kept until a file that exists fails, and that one then stays:
        // missing, present, missing reports the second.
        if (reason && (why->empty() || (there && !whyFromFile))) {
            *why = reason;
            whyFromFile = there;
        }
    }
    return nullptr;
}

}  // namespace posix

}  // namespace tarvo::platform
