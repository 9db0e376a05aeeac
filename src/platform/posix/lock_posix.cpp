#include "platform/posix/native.h"
#include "platform/posix/spawn.h"

namespace tarvo::platform::posix {

void PosixLocker::lock() {
    std::string error;
    if (!runAndWait({"loginctl", "lock-session"}, &error)) {
        console_.write(error + "\n");
    }
}

}  // namespace tarvo::platform::posix
