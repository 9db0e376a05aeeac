// The running program's file and the shared libraries it loads.
#include "platform/posix/program.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

#include "platform/files.h"

namespace tarvo::platform {

namespace {

/// How the program was started: argv[0], the working directory and PATH of that moment.
struct StartedAs {
    std::string argv0;
    std::filesystem::path workingDir;
    std::string path;
};

StartedAs& startedAs() {
    static StartedAs started;
    return started;
}

}  // namespace

// Kept as given, and followed only when asked: where the system names the program, the file
// look-ups would be wasted on every start.
void rememberStartedAs(const char* argv0) noexcept {
    if (argv0 == nullptr) return;
    try {
        std::error_code ec;
        auto here = std::filesystem::current_path(ec);
        if (ec) return;
        const char* path = std::getenv("PATH");
        startedAs() = StartedAs{argv0, std::move(here), path != nullptr ? path : ""};
    } catch (...) {
        // Out of memory at start-up: the folder is then found only where the system names it.
    }
}

// Linux names the running program in /proc; elsewhere the name it was started by is followed.
std::filesystem::path programFolder() { return posix::programFile("/proc/self/exe").parent_path(); }

namespace posix {

namespace {

/// A regular file this process may run.
bool isExecutableFile(const std::filesystem::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

/// The first executable file named `name` in the folders of a PATH value, in order; an empty
/// entry is the working directory, as the shell reads it. Relative folders are taken from `base`
/// (empty: from the working directory of now).
std::optional<std::filesystem::path> searchPath(std::string_view name, std::string_view pathVariable,
                                                const std::filesystem::path& base = {}) {
    for (const std::string_view entry : searchListEntries(pathVariable)) {
        auto candidate = base / (entry.empty() ? std::string_view(".") : entry) / name;
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string_view> searchListEntries(std::string_view list) {
    std::vector<std::string_view> entries;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = list.find(':', start);
        entries.push_back(list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return entries;
        start = end + 1;
    }
}

std::optional<std::string> findProgram(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    if (auto found = searchPath(name, path != nullptr ? path : "/bin:/usr/bin")) return found->string();
    return std::nullopt;
}

std::filesystem::path startedProgram(std::string_view argv0, const std::filesystem::path& workingDir,
                                     std::string_view pathVariable) {
    if (argv0.empty() || argv0.find('\0') != std::string_view::npos) return {};
    std::optional<std::filesystem::path> found;
    if (argv0.find('/') != std::string_view::npos) {
        found = workingDir / argv0;  // an absolute argv0 replaces the folder
        if (!isExecutableFile(*found)) return {};
    } else {
        found = searchPath(argv0, pathVariable, workingDir);
        if (!found) return {};
    }
    std::error_code ec;
    auto file = std::filesystem::canonical(*found, ec);
    return ec ? std::filesystem::path() : file;
}

std::filesystem::path programFile(const std::filesystem::path& selfLink) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink(selfLink, ec);
    if (!ec && !self.empty()) return self;
    const auto& started = startedAs();
    return startedProgram(started.argv0, started.workingDir, started.path);
}

Result<SharedLibrary> SharedLibrary::open(const std::string& file) {
    if (void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) return SharedLibrary(handle);
    const char* reason = dlerror();
    return failure(reason != nullptr ? reason : "无法加载 " + file);
}

Result<SharedLibrary> SharedLibrary::openOwnModule(const char* fileName) {
    const auto here = programFolder();
    if (here.empty()) return failure("读不到程序自身的位置");
    std::string why;
    bool whyFromFile = false;  // the failure of a file that is there says more than a missing one
    for (const auto& folder : {here / ".." / TARVO_PRIVATE_LIBDIR, here / TARVO_PRIVATE_LIBDIR, here}) {
        const auto path = folder / fileName;
        auto opened = open(path.string());
        if (opened) return opened;
        const bool there = access(path.c_str(), F_OK) == 0;
        if (why.empty() || (there && !whyFromFile)) {
            why = opened.error();
            whyFromFile = there;
        }
    }
    return failure(why);
}

bool loaderLackedMemory(std::string_view reason) {
    // glibc's words when mmap or malloc fails while loading; the file itself is fine.
    for (const std::string_view sign : {"failed to map segment", "cannot map zero-fill pages", "Cannot allocate memory",
                                        "cannot allocate memory", "cannot create shared object descriptor"})
        if (reason.find(sign) != std::string_view::npos) return true;
    return false;
}

SharedLibrary::~SharedLibrary() {
    if (handle_ != nullptr && closes_) dlclose(handle_);
}

Result<void*> SharedLibrary::symbol(const char* name) const {
    dlerror();  // a null symbol is told from a missing one only by the loader's error
    void* address = dlsym(handle_, name);
    if (const char* reason = dlerror()) return failure(reason);
    if (address == nullptr) return failure(std::string("符号 ") + name + " 为空");
    return address;
}

}  // namespace posix

}  // namespace tarvo::platform
