#pragma once
// Opening things as the desktop would: programs and documents, and web addresses in the browser.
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
    /// Whether a bare name is a program that open() finds where this system keeps programs
    /// (POSIX: on PATH), so the name is opened as it stands.
    virtual bool findsProgram(const std::string& name) = 0;
};

/// Opens a web address in a new tab of the default browser, without waiting.
class Browser {
public:
    virtual ~Browser() = default;
    /// Fails with the reason when no browser could be started.
    virtual Result<void> openUrl(const std::string& url) = 0;
};

}  // namespace tarvo::platform
