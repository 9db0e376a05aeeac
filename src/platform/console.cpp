#include <string>

#include "platform/console.h"

namespace tarvo::platform {

void LineGatherer::add(std::string_view bytes) {
    if (tooLong_) return;
    if (kept_.size() + bytes.size() > kLineLimit + 1) {
        tooLong_ = true;
        std::string().swap(kept_);
        return;
    }
    kept_.append(bytes);
}

InputLine LineGatherer::take() {
    InputLine line;
    if (!tooLong_ && !kept_.empty() && kept_.back() == '\r') kept_.pop_back();
    if (tooLong_ || kept_.size() > kLineLimit) {
        line.tooLong = true;
    } else {
        line.text = std::move(kept_);
    }
    kept_.clear();
    tooLong_ = false;
    return line;
}

void ConsoleProgressBar::begin(int total) {
    total_ = total > 0 ? total : 0;
    done_ = 0;
    open_ = true;
    if (console_.isTerminal()) draw();
}

void ConsoleProgressBar::advance() {
    if (!open_ || done_ >= total_) return;
    ++done_;
    if (console_.isTerminal()) draw();
}

void ConsoleProgressBar::grow(int total) {
    if (!open_ || total <= total_) return;
    total_ = total;
    if (console_.isTerminal()) draw();
}

void ConsoleProgressBar::close() {
    if (!open_) return;
    // Off a terminal the bar is drawn once, in its final state, so logs get one line.
    if (!console_.isTerminal()) draw();
    console_.write("\n");
    console_.flush();
    open_ = false;
}

void ConsoleProgressBar::draw() {
    constexpr int width = 40;
    const int filled = total_ == 0 ? width : done_ * width / total_;
    // On a terminal each state is redrawn over the last; a log gets no carriage returns.
    std::string line = console_.isTerminal() ? "\r|" : "|";
    for (int i = 0; i < width; ++i) line += i < filled ? "█" : " ";
    line += "| " + std::to_string(done_) + "/" + std::to_string(total_);
    console_.write(line);
    console_.flush();
}

}  // namespace tarvo::platform
