#pragma once
#include <string>

namespace tarvo::platform {

/// Opens a web address in a new tab of the default browser, without waiting.
class Browser {
public:
    virtual ~Browser() = default;
    /// Returns false with a Chinese reason in *error when no browser could be started.
    virtual bool openUrl(const std::string& url, std::string* error) = 0;
};

}  // namespace tarvo::platform
