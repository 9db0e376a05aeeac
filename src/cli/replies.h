#pragma once
// What every command file says the same way: a usage error's line, and the calendar with its load
// messages on standard error.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.h"

namespace tarvo::cli {

/// The longest argument echoed whole in a message, in characters.
inline constexpr std::size_t kMostEchoed = 120;

/// The line with every quoted argument in it cut to kMostEchoed characters.
std::string withArgumentsCut(std::string_view line);

/// One line on standard error (tarvo COMMAND：LINE；用法见 …) and the usage error's status, 2.
int refuse(Context& context, std::string_view command, const std::string& line);

/// The calendar (as far as the year needs, when one is given), its load messages on standard error.
calendar::HolidayCalendar loadCalendar(Context& context, std::optional<int> year = std::nullopt);

}  // namespace tarvo::cli
