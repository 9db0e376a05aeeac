/*
 * Turns the constant 2021 tables into a calendar source, so that the built-in year goes through
 * the same HolidayCalendar constructor as years read from files.
 */
#include "calendar/builtin_2021.h"

namespace tarvo::calendar {

HolidaySource builtInSource() {
    HolidaySource source;
    source.builtIn = true;
    source.years.insert(kBuiltInYear);
    for (std::size_t i = 0; i < HOLIDAY.size(); ++i) {
        const auto& period = HOLIDAY[i];
        // Both ends count, hence the + 1: 11 to 17 February are 6 days apart and last 7.
        source.events.push_back(HolidayEvent{period.first.year, period.first.month, period.first.day,
                                             static_cast<int>(daysBetween(period.first, period.last)) + 1, true,
                                             std::string(kBuiltInNames[i])});
    }
    for (const auto& d : WORKDAY) source.events.push_back(HolidayEvent{d.year, d.month, d.day, 1, false, {}});
    return source;
}

const HolidayCalendar& HolidayCalendar::builtIn() {
    static const HolidayCalendar alone({builtInSource()}, {});
    return alone;
}

}  // namespace tarvo::calendar
