#pragma once
// The temporary files being written, for an interrupt's handler to remove: names as plain C
// strings in slots taken and given back without a lock, since a handler may take none. Shared by
// the POSIX and the Windows output files, each with its own character type.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tarvo::platform {

template <class Char>
class Temporaries {
public:
    /// A registered name, given back (and freed) when it goes.
    class Registered {
    public:
        Registered(Temporaries& all, const std::basic_string<Char>& name) : all_(all) {
            const std::size_t bytes = (name.size() + 1) * sizeof(Char);
            auto* copy = static_cast<Char*>(std::malloc(bytes));
            if (!copy) return;
            std::memcpy(copy, name.c_str(), bytes);
            for (auto& slot : all.slots_) {
                Char* empty = nullptr;
                if (slot.compare_exchange_strong(empty, copy)) {
                    slot_ = &slot;
                    return;
                }
            }
            std::free(copy);  // more files at once than slots: only this one goes unguarded
        }
        ~Registered() {
            if (!slot_) return;
            Char* name = slot_->exchange(nullptr);
            // A handler already running may still be reading it; the program ends in a moment.
            if (!all_.ending_.load()) std::free(name);
        }
        Registered(const Registered&) = delete;
        Registered& operator=(const Registered&) = delete;

    private:
        Temporaries& all_;
        std::atomic<Char*>* slot_ = nullptr;
    };

    /// True for the first caller alone, the one that removes the files and ends the program.
    bool beginEnding() { return !ending_.exchange(true); }

    /// Calls `remove` with each name registered now; safe in a signal handler.
    template <class Remove>
    void forEach(Remove remove) {
        for (auto& slot : slots_)
            if (const Char* name = slot.load()) remove(name);
    }

private:
    std::array<std::atomic<Char*>, 1024> slots_{};
    std::atomic<bool> ending_{false};
};

}  // namespace tarvo::platform
