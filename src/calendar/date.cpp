/*
 * Day arithmetic goes through the std::chrono day count: toDays turns a Date into days since
 * 1970-01-01 and fromDays turns it back, so month ends and leap years need no handling of their
 * own. Text comes in through readDate, which lets out a Date only after isRealDate accepts it.
 * createDate reads both ends that way, then walks the day count between them.
 */
#include "calendar/date.h"

#include "numbers.h"

namespace tarvo::calendar {

Date dateOf(const platform::LocalDateTime& time) { return Date{time.year, time.month, time.day}; }

int daysInMonth(int year, int month) {
    const std::chrono::year_month_day_last last{std::chrono::year{year},
                                                std::chrono::month_day_last{std::chrono::month{static_cast<unsigned>(month)}}};
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

bool isRealDate(const Date& date) {
    // The year bounds are the range std::chrono::year can hold. The month is checked before
    // daysInMonth is called, since the last day of an invalid month is unspecified.
    if (date.year < -32767 || date.year > 32767 || date.month < 1 || date.month > 12 || date.day < 1) return false;
    return date.day <= daysInMonth(date.year, date.month);
}

std::chrono::sys_days toDays(const Date& d) {
    return std::chrono::sys_days{std::chrono::year{d.year} / std::chrono::month{static_cast<unsigned>(d.month)} /
                                 std::chrono::day{static_cast<unsigned>(d.day)}};
}

Date fromDays(std::chrono::sys_days days) {
    const std::chrono::year_month_day ymd{days};
    return Date{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

Date addDays(const Date& date, int days) { return fromDays(toDays(date) + std::chrono::days{days}); }

long long daysBetween(const Date& from, const Date& to) { return (toDays(to) - toDays(from)).count(); }

bool isWeekend(const Date& date) {
    const unsigned iso = std::chrono::weekday{toDays(date)}.iso_encoding();
    return iso == 6 || iso == 7;
}

std::optional<Date> readDate(std::string_view text) {
    // A dot anywhere picks the dot for the whole text, so "2021.2-11" finds no second separator
    // and is refused.
    const char separator = text.find('.') != std::string_view::npos ? '.' : '-';
    std::string_view parts[3];
    for (int i = 0; i < 3; ++i) {
        const auto at = text.find(separator);
        // The first two parts must end at a separator and the third must not: "2021-02" fails at
        // the second part, "2021-02-11-1" at the third.
        if ((at == std::string_view::npos) != (i == 2)) return std::nullopt;
        parts[i] = text.substr(0, at);
        text.remove_prefix(at == std::string_view::npos ? text.size() : at + 1);
    }
    const auto year = readAsciiDigits(parts[0], 4);
    const auto month = readAsciiDigits(parts[1], 2);
    const auto day = readAsciiDigits(parts[2], 2);
    if (!year || !month || !day) return std::nullopt;
    const Date date{*year, *month, *day};
    if (!isRealDate(date)) return std::nullopt;
    return date;
}

std::optional<Date> readIsoDate(std::string_view text) {
    // This forces the zero padding readDate does without: "2021-2-11" has nine characters.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    return readDate(text);
}

Result<std::vector<Date>> createDate(std::string_view timestr1, std::string_view timestr2) {
    const auto first = readDate(timestr1);
    const auto last = timestr2.empty() ? first : readDate(timestr2);
    // When neither text is a date, the message names timestr1.
    if (!first || !last) return failure("not a date: " + std::string(first ? timestr2 : timestr1));
    if (*last < *first) return failure("timestr2 should be greater than timestr1");
    std::vector<Date> days;
    for (auto d = toDays(*first); d <= toDays(*last); d += std::chrono::days{1}) days.push_back(fromDays(d));
    return days;
}

}  // namespace tarvo::calendar
