/*
 * Each colour method passes its SGR code to one helper, which builds the whole line, reset code
 * and newline included, and hands it to the platform console in a single write.
 */
#include "color.h"

#include <string>

#include "platform/platform.h"

namespace tarvo {

Color printX;

namespace {
void colored(std::string_view colour, std::string_view text) {
    std::string line;
    line.reserve(colour.size() + text.size() + Color::END.size() + 1);
    line.append(colour).append(text).append(Color::END).append("\n");
    platform::services().console->write(line);
}
}  // namespace

void Color::green(std::string_view text) { colored(GREEN, text); }
void Color::yellow(std::string_view text) { colored(YELLOW, text); }
void Color::red(std::string_view text) { colored(RED, text); }
void Color::cyan(std::string_view text) { colored(BlUE, text); }

}  // namespace tarvo
