#pragma once
#include <string_view>

#include "result.h"

namespace tarvo::platform {

/// Text-to-speech that blocks until the text has been spoken.
class Speech {
public:
    virtual ~Speech() = default;
    /// Speaks UTF-8 text; fails with the reason when no engine or audio device could do it.
    virtual Result<void> speak(std::string_view text) = 0;
};

}  // namespace tarvo::platform
