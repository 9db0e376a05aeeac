#include <string>

#include "platform/windows/native.h"

namespace tarvo::platform::windows {

// The same bar as on other systems: the console interprets the carriage return
// (and, with virtual-terminal processing on, everything else) the same way.
void WinProgressBar::begin(int total) {
    total_ = total > 0 ? total : 0;
    done_ = 0;
    open_ = true;
    if (console_.isTerminal()) draw();
}

void WinProgressBar::advance() {
    if (!open_ || done_ >= total_) return;
    ++done_;
    if (console_.isTerminal()) draw();
}

void WinProgressBar::close() {
    if (!open_) return;
    // Redirected output gets the bar once, in its final state.
    if (!console_.isTerminal()) draw();
    console_.write("\n");
    console_.flush();
    open_ = false;
}

void WinProgressBar::draw() {
    constexpr int width = 40;
    const int filled = total_ == 0 ? width : done_ * width / total_;
    std::string line = "\r|";
    for (int i = 0; i < width; ++i) line += i < filled ? "█" : " ";
    line += "| " + std::to_string(done_) + "/" + std::to_string(total_);
    console_.write(line);
    console_.flush();
}

}  // namespace tarvo::platform::windows
