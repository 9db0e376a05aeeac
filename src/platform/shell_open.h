#pragma once
#include <string>

#include "result.h"

namespace tarvo::platform {

/// Opens a program or document as a double click would, without waiting for it.
class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    /// The whole text is the target: nothing is split off or added.
    /// Fails with the reason when it could not even be started.
    virtual Result<void> open(const std::string& target) = 0;
};

}  // namespace tarvo::platform
