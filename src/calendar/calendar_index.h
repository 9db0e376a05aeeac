#pragma once
// The index of a folder of calendar files, made when the program is built (cmake/
// holiday-index.cmake): the events the reader takes from each shipped file, so that a lookup
// neither loads the iCalendar library nor parses every year. A file's records count only while
// the file beside the index has the size they were made from; any other file is read itself.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/holiday_file.h"

namespace tarvo::calendar {

/// The index's name in a calendar folder.
inline constexpr const char* kHolidayIndexName = "holidays.index";
/// An index is read only up to this size; the shipped one is a few tens of KiB.
inline constexpr std::size_t kMaxHolidayIndexBytes = 512 * 1024;

struct IndexedFile {
    std::uintmax_t bytes = 0;  // the file's size when the index was made
    std::vector<HolidayEvent> events;
};

/// By file name (UTF-8).
using CalendarIndex = std::map<std::string, IndexedFile, std::less<>>;

/// Reads an index; nullopt for a text that is not a whole index of this form, or holds events
/// the calendar reader would refuse (the files are then read themselves). Of the events, only
/// those that start in the years from firstYear - 1 to lastYear are kept: every event of a file
/// for a year in [firstYear, lastYear] is among them.
std::optional<CalendarIndex> readCalendarIndex(std::string_view text, int firstYear = kFirstHolidayYear,
                                               int lastYear = kLastHolidayYear);

}  // namespace tarvo::calendar
