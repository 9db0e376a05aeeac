#pragma once
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace tarvo {

/// Thrown when console input has ended; the menu loop then ends the program quietly.
struct InputEnded {};

/// Writes text as it is.
void write(std::string_view text);
/// Writes one line in the console's own colour.
void say(std::string_view line);
/// Writes the prompt with no line end and reads the answer, untrimmed.
/// Throws InputEnded when there is nothing more to read.
std::string ask(std::string_view prompt);
/// Blocking pause through the platform.
void pause(double seconds);
/// The local date and time now, through the platform clock.
platform::LocalDateTime now();

}  // namespace tarvo
