#pragma once
// A module loaded on first use, for the loaders of shared libraries.
#include <memory>
#include <mutex>

namespace tarvo::platform::posix {

/// Holds a Module, made on first use and kept once it works or failed for good; one that failed
/// only for lack of memory is made again at the next use. Module has `bool works() const` and
/// `bool lackedMemory`; it is never changed once made, so what `use` hands out of a working one
/// stays valid.
template <class Module>
class LoadedOnce {
public:
    /// use(const Module&) on the module, under the lock that makes it.
    template <class Use>
    auto with(Use&& use) {
        const std::lock_guard lock(mutex_);
        if (!module_ || (!module_->works() && module_->lackedMemory)) module_ = std::make_unique<const Module>();
        return use(*module_);
    }

private:
    std::mutex mutex_;
    std::unique_ptr<const Module> module_;
};

}  // namespace tarvo::platform::posix
