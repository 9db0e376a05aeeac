/*
 * Asks loginctl to lock the session and passes on runAndWait's result.
 */
#include "platform/posix/native.h"
#include "platform/posix/spawn.h"

namespace tarvo::platform::posix {

Result<void> PosixLocker::lock() { return runAndWait({"loginctl", "lock-session"}); }

}  // namespace tarvo::platform::posix
