#pragma once
// Time tools: the off-work countdown's arithmetic, the next-holiday screen over the holiday
// calendar (calendar/), and the age calculator. The calculations take the time as a value so they
// can be checked against a fixed clock.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/builtin_2021.h"
#include "calendar/calendar_files.h"
#include "calendar/date.h"
#include "calendar/holiday_calendar.h"
#include "platform/clock.h"

namespace tarvo {

// --- off-work countdown (the screen `baoshi` lives in tarvo.cpp) ---

/// A clock time of day to count down to.
struct ClockTime {
    int hour = 0;
    int minute = 0;
};

/// Reads a typed off-work time such as "18:30", "8:05" or "8:5": one or two ASCII
/// digits per field, hours 0–23, minutes 0–59, nothing else. nullopt otherwise.
std::optional<ClockTime> parseOffWorkTime(std::string_view answer);

/// Whole seconds from now until the clock next shows `end`, the fraction dropped:
/// 0 to 86399; a time already past today counts to that time tomorrow.
long long secondsUntil(ClockTime end, const platform::LocalDateTime& now);

/// The countdown's three lines for s seconds.
struct OffWorkLines {
    std::string hour_str;
    std::string minute_str;
    std::string second_str;
};
OffWorkLines offWorkLines(long long s);

// --- holiday calendar (the calendar itself is in calendar/) ---

/// The next-holiday line, e.g. "今天是工作日 距离下一个节假日2021-02-11还差1天12小时0分0秒 敬请期待！".
std::string nextHolidayLine(bool dayOff, const calendar::NextHoliday& next);

/// What the next-holiday screen shows at `time`, after the calendar's own messages and before
/// its wait: the line above, then what is known of that holiday's break.
std::vector<std::string> holidayLines(const calendar::HolidayCalendar& calendar, const platform::LocalDateTime& time);

/// Screen: whether today is a day off and how long until the next holiday.
void nextholiday();

// --- age calculator ---

/// Age in whole years, then monthly anniversaries since the last birthday, then days.
struct Age {
    int years = 0;
    int months = 0;
    int days = 0;
    bool operator==(const Age&) const = default;
};

/// The age on `today` of someone born on `born`; nullopt when born is later than today.
/// A 29 February birthday falls on 28 February in common years. Monthly anniversaries
/// on the 29th–31st fall on the month's last day in shorter months (31 January, then
/// 28 February, then 31 March), which is what people count by.
std::optional<Age> ageOn(const calendar::Date& born, const calendar::Date& today);

/// The age line, e.g. "伟大的您，已存于时间21载3月5天 无论再忙，也记得享受生活".
std::string ageLine(const Age& age);

/// Screen: asks for a date of birth, shows the age and a bar of the years against 120.
void calculate_age();

}  // namespace tarvo
