#pragma once
// Writing a year of days off and working days as iCalendar text, in the form of the calendars
// shipped with the program: whole-day events marked both ways the reader reads (the
// X-APPLE-SPECIAL-DAY property and a summary ending in "(休)" or "(班)"), lines folded at 75
// octets, CR LF line ends. The bytes depend only on what is handed in.
#include <string>
#include <string_view>
#include <vector>

#include "calendar/date.h"

namespace tarvo::calendar {

/// A run of days off of one holiday, or one adjusted working day (days 1).
struct IcsDay {
    Date first;
    int days = 1;
    bool dayOff = true;
    std::string name;         // "春节"; the summary adds "(休)" or "(班)"
    std::string description;  // written as DESCRIPTION when not empty
};

/// The calendar of one year: the events in the order given, days off first by convention.
std::string holidayCalendarText(int year, std::string_view description, const std::vector<IcsDay>& days);

}  // namespace tarvo::calendar
