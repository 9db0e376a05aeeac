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
