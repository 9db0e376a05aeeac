#pragma once
#include <string>

namespace tarvo::platform {

/// Opens a program or document as a double click would, without waiting for it.
class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    /// The whole text is the target: nothing is split off or added.
    /// Returns false with a Chinese reason in *error when it could not even be started.
    virtual bool open(const std::string& target, std::string* error) = 0;
};

}  // namespace tarvo::platform
