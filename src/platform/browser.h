#pragma once
#include <string>

#include "result.h"

namespace tarvo::platform {

/// Opens a web address in a new tab of the default browser, without waiting.
class Browser {
public:
    virtual ~Browser() = default;
    /// Fails with the reason when no browser could be started.
    virtual Result<void> openUrl(const std::string& url) = 0;
};

}  // namespace tarvo::platform
