/*
 * Opens a target by starting xdg-open detached, with the target as one argument.
 */
#include "platform/posix/native.h"
#include "platform/posix/spawn.h"

namespace tarvo::platform::posix {

bool XdgShellOpener::open(const std::string& target, std::string* error) {
    return startDetached({"xdg-open", target}, error);
}

}  // namespace tarvo::platform::posix
