#pragma once
#include "platform/console.h"
#include "platform/progress.h"

namespace tarvo::platform {

/// The progress bar drawn on the console: "|████    | done/total", redrawn in place with a
/// carriage return on a terminal, written once in its final state when output is redirected.
/// Every supported console reads the carriage return alike, so one bar serves all platforms.
class ConsoleProgressBar final : public ProgressBar {
public:
    explicit ConsoleProgressBar(Console& console) : console_(console) {}
    void begin(int total) override;
    void advance() override;
    void close() override;

private:
    void draw();
    Console& console_;
    int total_ = 0;
    int done_ = 0;
    bool open_ = false;
};

}  // namespace tarvo::platform
