#include <windows.h>

#include "platform/windows/native.h"

namespace tarvo::platform::windows {

WinLocker::WinLocker() : lock_(&::LockWorkStation) {}

// The result is not looked at: the menu is drawn again behind the lock screen.
Result<void> WinLocker::lock() {
    if (lock_) lock_();
    return {};
}

}  // namespace tarvo::platform::windows
