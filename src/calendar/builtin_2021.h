#pragma once
// The holiday calendar built into the program: the year 2021, one more source of the calendar,
// which stands unless a calendar file publishes that year (the shipped data does: it knows the
// working Sunday 25 April 2021).
#include <array>
#include <string_view>

#include "calendar/date.h"
#include "calendar/holiday_calendar.h"

namespace tarvo::calendar {

inline constexpr int kBuiltInYear = 2021;

/// A run of holiday days, both ends included.
struct HolidayPeriod {
    Date first;
    Date last;
};

/// Public holiday periods of 2021.
inline constexpr std::array<HolidayPeriod, 7> HOLIDAY{{
    {{2021, 1, 1}, {2021, 1, 1}},
    {{2021, 2, 11}, {2021, 2, 17}},
    {{2021, 4, 3}, {2021, 4, 5}},
    {{2021, 5, 1}, {2021, 5, 5}},
    {{2021, 6, 12}, {2021, 6, 14}},
    {{2021, 9, 19}, {2021, 9, 21}},
    {{2021, 10, 1}, {2021, 10, 7}},
}};

/// Weekend days of 2021 that were working days.
inline constexpr std::array<Date, 6> WORKDAY{{
    {2021, 2, 7}, {2021, 2, 20}, {2021, 5, 8}, {2021, 9, 18}, {2021, 9, 26}, {2021, 10, 9},
}};

/// The holidays of the periods above, in their order.
inline constexpr std::array<std::string_view, 7> kBuiltInNames{"元旦", "春节", "清明节", "劳动节", "端午节", "中秋节", "国庆节"};

/// First days of the 2021 holiday periods, in order; shown as "2021-02-11".
inline constexpr std::array<Date, 7> fjlst{{
    {2021, 1, 1}, {2021, 2, 11}, {2021, 4, 3}, {2021, 5, 1}, {2021, 6, 12}, {2021, 9, 19}, {2021, 10, 1},
}};

}  // namespace tarvo::calendar
