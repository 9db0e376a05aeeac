#pragma once
// The program's way to read a calendar file's holiday events, wherever the reader lives.
#include <string>
#include <string_view>
#include <vector>

#include "holiday_file.h"

namespace tarvo {

/// As readHolidayEvents; on Linux through the module loaded on first use, and false with a reason
/// naming the module when it can't be loaded.
bool readHolidayFile(std::string_view text, std::vector<HolidayEvent>* events, std::string* why);

}  // namespace tarvo
