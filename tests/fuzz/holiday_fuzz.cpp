// Any bytes as a calendar file: the reader never crashes or leaks, and what it accepts keeps to
// its limits (events, dates, lengths), so the calendar built from it stays bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "calendar/holiday_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > tarvo::calendar::kMaxHolidayFileBytes) return 0;  // the program reads no more
    const auto read = tarvo::calendar::readHolidayEvents(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read) {
        if (read.error().empty()) std::abort();
        return 0;
    }
    const auto& events = *read;
    if (events.size() > tarvo::calendar::kMaxHolidayFileEvents) std::abort();
    for (const auto& e : events) {
        if (e.year < tarvo::calendar::kFirstHolidayYear || e.year > tarvo::calendar::kLastHolidayYear) std::abort();
        if (e.month < 1 || e.month > 12 || e.day < 1 || e.day > 31) std::abort();
        if (e.days < 1 || e.days > tarvo::calendar::kMaxHolidayEventDays) std::abort();
    }
    return 0;
}
