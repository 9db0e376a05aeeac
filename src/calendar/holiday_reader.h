#pragma once
// The program's way to read a calendar file's holiday events, wherever the reader lives.
#include <string_view>
#include <vector>

#include "calendar/holiday_file.h"
#include "result.h"

namespace tarvo::calendar {

/// As readHolidayEvents; on Linux through the module loaded on first use, failing with a reason
/// naming the module when it can't be loaded.
Result<std::vector<HolidayEvent>> readHolidayFile(std::string_view text);

}  // namespace tarvo::calendar
