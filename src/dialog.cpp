/*
 * Passes the screens' text, questions, pauses and clock reads on to the objects
 * platform::services() holds.
 */
#include "dialog.h"

#include <utility>

#include "platform/platform.h"

namespace tarvo {

void write(std::string_view text) { platform::services().console->write(text); }

void say(std::string_view line) {
    std::string out(line);
    out += '\n';
    platform::services().console->write(out);
}

Answer ask(std::string_view prompt) {
    auto& console = *platform::services().console;
    console.write(prompt);
    // The prompt has no line end, so it is flushed before the read starts waiting.
    console.flush();
    auto line = console.readLine();
    // Ended input leaves as an exception, so callers of ask() need no check for it.
    if (!line) throw InputEnded{};
    return *std::move(line);
}

void pause(double seconds) { platform::services().pauser->pause(seconds); }

platform::LocalDateTime now() { return platform::services().clock->now(); }

}  // namespace tarvo
