#pragma once
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"

namespace tarvo {

/// Thrown when console input has ended; the menu loop then ends the program quietly.
struct InputEnded {};

/// Writes text as it is.
void write(std::string_view text);
/// Writes one line in the console's own colour.
void say(std::string_view line);
/// One answer: the line typed, untrimmed; or, for a line longer than platform::kLineLimit, the
/// mark tooLong with empty text, which a screen answers as it answers a bad answer.
using Answer = platform::InputLine;

/// The reason a screen gives when an answer it would store or use was too long to keep.
inline constexpr std::string_view kAnswerTooLong = "输入超过 65536 字节，已舍弃";
static_assert(platform::kLineLimit == 65536, "kAnswerTooLong states the bound");

/// Writes the prompt with no line end and reads the answer.
/// Throws InputEnded when there is nothing more to read.
Answer ask(std::string_view prompt);
/// Blocking pause through the platform.
void pause(double seconds);
/// The local date and time now, through the platform clock.
platform::LocalDateTime now();

}  // namespace tarvo
