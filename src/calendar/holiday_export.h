#pragma once
// A year of the calendar as iCalendar text for calendar programs, in the shipped files' form.
#include <string>

#include "calendar/holiday_calendar.h"

namespace tarvo::calendar {

/// The days off of every break that ends in the year (a New Year's break begun in the December
/// before belongs to the year it leads into) and the year's working weekend days, each under the
/// break it goes with. A year worked out from the regulation says so in every event. For a year
/// the calendar covers (see HolidayCalendar::sourceOf).
std::string exportHolidayYear(const HolidayCalendar& calendar, int year);

}  // namespace tarvo::calendar
