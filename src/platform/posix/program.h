#pragma once
// Programs: found by name through PATH as the shell finds them, the running program's own file,
// and the shared libraries it loads on first use (the speech engine, the QR decoders, the
// calendar reader) so that what they bring is not loaded at every start. The one place that
// reads PATH and the one that calls the system's loader.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace tarvo::platform::posix {

/// A loaded shared library, closed when the handle goes unless told to stay.
class SharedLibrary {
public:
    /// Loads a library by file name (the system's loader searches its folders) or by path,
    /// resolving every symbol now; fails with the loader's reason.
    static Result<SharedLibrary> open(const std::string& file);

    /// Opens the module file named fileName from the program's own location, never from the
    /// working directory or a path of the machine it was built on: <prefix>/bin/tarvo finds
    /// <prefix>/lib/tarvo/; in the build tree the program sits beside lib/tarvo/ and the tests and
    /// benchmarks one folder below; a copy may sit beside it. Fails with the loader's reason (for a
    /// file that is there when one is) when none opens.
    static Result<SharedLibrary> openOwnModule(const char* fileName);

    SharedLibrary(SharedLibrary&& other) noexcept : handle_(other.handle_), closes_(other.closes_) {
        other.handle_ = nullptr;
    }
    SharedLibrary& operator=(SharedLibrary&&) = delete;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    ~SharedLibrary();

    /// The function `name` as the pointer type F; fails with the loader's reason when the library
    /// has no such symbol.
    template <class F>
    Result<F> function(const char* name) const {
        auto address = symbol(name);
        if (!address) return failure(address.error());
        return reinterpret_cast<F>(*address);
    }

    /// Keeps the library loaded until the process ends, for libraries that register exit-time
    /// clean-up of their own: unloaded before it runs, they crash the program on its way out.
    void stayLoaded() { closes_ = false; }

private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    Result<void*> symbol(const char* name) const;
    void* handle_ = nullptr;
    bool closes_ = true;
};

/// Whether the loader's reason for a library that did not open is a lack of memory or address
/// space (a segment it could not map), rather than a file missing or broken.
bool loaderLackedMemory(std::string_view reason);

/// The entries of a colon-separated search list (PATH, XDG_DATA_DIRS) in order, empty ones
/// included: each list reads those its own way.
std::vector<std::string_view> searchListEntries(std::string_view list);

/// Where a program name leads as the shell's search would find it: a name holding a '/' is
/// itself; otherwise the first executable file of that name in a folder of PATH.
std::optional<std::string> findProgram(const std::string& name);

/// Where argv[0] leads, as the shell that started the program found it: a name holding a '/' is
/// taken from the working directory, any other from the first folder of PATH holding an executable
/// file of that name (an empty entry is the working directory). Links are followed; empty when
/// nothing is there.
std::filesystem::path startedProgram(std::string_view argv0, const std::filesystem::path& workingDir,
                                     std::string_view pathVariable);

/// The running program's file: where selfLink leads (the system's link to the running program,
/// on systems that have one), else the file remembered at start-up; empty when neither says.
std::filesystem::path programFile(const std::filesystem::path& selfLink);

}  // namespace tarvo::platform::posix
