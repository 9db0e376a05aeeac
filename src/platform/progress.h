#pragma once

namespace tarvo::platform {

/// A console progress bar: begin with a total, advance one step at a time, close.
/// It shows "<done>/<total>" in its final state.
class ProgressBar {
public:
    virtual ~ProgressBar() = default;
    virtual void begin(int total) = 0;
    virtual void advance() = 0;
    /// Finishes the bar's line so the next text starts on a fresh line.
    virtual void close() = 0;
};

}  // namespace tarvo::platform
