#pragma once
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"

namespace tarvo {

/// Thrown when console input has ended; the menu loop then ends the program quietly.
struct InputEnded {};

/// The bar drawn in green above and below the menu and the shortcut lists.
inline constexpr std::string_view kBar = "■■■■■■■■■■■■■■■■■■■■■■■■";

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

// How long a screen leaves its last lines to be read, in seconds.
inline constexpr double kUnknownCodePause = 1.5;  // an unrecognised menu or action code
inline constexpr double kScreenErrorPause = 1.5;  // a failure no screen expected
inline constexpr double kFailurePause = 2;        // the reason an operation failed
inline constexpr double kMachineInfoPause = 30;
inline constexpr double kCountdownLinePause = 1;  // each line before log-off or shutdown
inline constexpr double kPortProbePause = 5;
inline constexpr double kOffWorkPause = 5;
inline constexpr double kBadOffWorkTimePause = 1;
inline constexpr double kNextHolidayPause = 10;
inline constexpr double kAgePause = 5;
inline constexpr double kQrCodePause = 2;
/// The local date and time now, through the platform clock.
platform::LocalDateTime now();

}  // namespace tarvo
