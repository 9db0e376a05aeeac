#pragma once
// Calendar dates: the one date type of the time tools, its arithmetic, and the two ways dates are
// written (2021.2.11 in the built-in tables, 2021-02-11 on the screen).
#include <chrono>
#include <compare>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "result.h"

namespace tarvo::calendar {

inline constexpr long long kSecondsPerDay = 86400;

/// A calendar date (proleptic Gregorian).
struct Date {
    int year = 1970;
    int month = 1;
    int day = 1;
    auto operator<=>(const Date&) const = default;
};

/// The date part of a clock reading.
Date dateOf(const platform::LocalDateTime& time);

/// True when the date exists in the calendar.
bool isRealDate(const Date& date);
int daysInMonth(int year, int month);

/// Day arithmetic on real dates.
std::chrono::sys_days toDays(const Date& date);
Date fromDays(std::chrono::sys_days days);
Date addDays(const Date& date, int days);
long long daysBetween(const Date& from, const Date& to);
/// Saturday or Sunday.
bool isWeekend(const Date& date);

/// Reads a date written year.month.day ("2021.2.11", "2021.10.09"); year-month-day
/// ("2021-02-11") is read too. ASCII digits only; nullopt for anything else or a
/// date that does not exist.
std::optional<Date> readDate(std::string_view text);

/// Reads a date written exactly as the countdown shows it, "2021-02-11"; nullopt for anything
/// else or a date that does not exist.
std::optional<Date> readIsoDate(std::string_view text);

/// The date as the countdown shows it: "2021-02-11". Inline, so the calendar file reader, built
/// on its own, writes dates the same way.
inline std::string isoText(const Date& d) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

/// Every calendar day from timestr1 to timestr2, both included, in order; timestr1
/// alone when timestr2 is empty. Fails for an unreadable date, or with
/// "timestr2 should be greater than timestr1" when the second comes first.
Result<std::vector<Date>> createDate(std::string_view timestr1, std::string_view timestr2);

}  // namespace tarvo::calendar
