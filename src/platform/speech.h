#pragma once
#include <string_view>

namespace tarvo::platform {

/// Text-to-speech that blocks until the text has been spoken.
class Speech {
public:
    virtual ~Speech() = default;
    /// Speaks UTF-8 text; false when no engine or audio device could do it.
    virtual bool speak(std::string_view text) = 0;
};

}  // namespace tarvo::platform
