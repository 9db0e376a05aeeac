#pragma once
// Time tools: the off-work countdown's arithmetic, the holiday calendar (built-in 2021,
// later years from iCalendar files) with the next-holiday screen, and the age calculator. The calculations take the time
// as a value so they can be checked against a fixed clock.
#include <array>
#include <compare>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "result.h"

namespace tarvo {

/// A calendar date (proleptic Gregorian).
struct Date {
    int year = 1970;
    int month = 1;
    int day = 1;
    auto operator<=>(const Date&) const = default;
};

/// True when the date exists in the calendar.
bool isRealDate(const Date& date);
/// The date part of a clock reading.
Date dateOf(const platform::LocalDateTime& time);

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

// --- holiday calendar ---

/// A run of holiday days, both ends included; `last` empty for a single day.
struct HolidayPeriod {
    std::string_view first;
    std::string_view last;
};

/// Public holiday periods of 2021.
inline constexpr std::array<HolidayPeriod, 7> HOLIDAY{{
    {"2021.1.1", ""},
    {"2021.2.11", "2021.2.17"},
    {"2021.4.3", "2021.4.5"},
    {"2021.5.1", "2021.5.5"},
    {"2021.6.12", "2021.6.14"},
    {"2021.9.19", "2021.9.21"},
    {"2021.10.1", "2021.10.7"},
}};

/// Weekend days of 2021 that were working days.
inline constexpr std::array<std::string_view, 6> WORKDAY{
    "2021.2.7", "2021.2.20", "2021.5.8", "2021.9.18", "2021.9.26", "2021.10.9",
};

/// First days of the 2021 holiday periods, in order, as shown to the user.
inline constexpr std::array<std::string_view, 7> fjlst{
    "2021-01-01", "2021-02-11", "2021-04-03", "2021-05-01", "2021-06-12", "2021-09-19", "2021-10-01",
};

/// Reads a date written year.month.day ("2021.2.11", "2021.10.09"); year-month-day
/// ("2021-02-11") is read too. ASCII digits only; nullopt for anything else or a
/// date that does not exist.
std::optional<Date> readDate(std::string_view text);

/// Every calendar day from timestr1 to timestr2, both included, in order; timestr1
/// alone when timestr2 is empty. Fails for an unreadable date, or with
/// "timestr2 should be greater than timestr1" when the second comes first.
Result<std::vector<Date>> createDate(std::string_view timestr1, std::string_view timestr2);

struct HolidayEvent;

/// The next holiday start after `now` and the count of whole seconds from now
/// (fraction dropped) to 23:59:59 of that day, both ends counted.
struct NextHoliday {
    std::string next_day;
    long long sec = 0;
};

/// The holiday calendar: the built-in 2021 year, which always stands, and the days of
/// other years that calendar files give.
class HolidayCalendar {
public:
    /// The built-in year alone.
    HolidayCalendar();
    /// Adds the events of one source (all files of one folder). Sources added earlier win
    /// for the dates they give; within one source a date both off and working is off, as
    /// a holiday period comes before an adjusted working day in the rules (the loader
    /// refuses such a file before it gets here).
    void addSource(const std::vector<HolidayEvent>& events);
    /// How many days the sources give.
    std::size_t dataDays() const { return data_.size(); }

    /// Holiday period, then adjusted working day, then weekend.
    bool isholiday(const Date& date) const;
    /// First days of all holiday periods known, in date order, as "YYYY-MM-DD".
    const std::vector<std::string>& fjlst() const { return starts_; }
    /// nullopt when no holiday start lies after `now`.
    std::optional<NextHoliday> findNextHoliday(const platform::LocalDateTime& now) const;
    /// The last year the files give a day of; nullopt without any.
    std::optional<int> lastDataYear() const;

    /// The built-in 2021 calendar alone.
    static const HolidayCalendar& builtIn();

private:
    std::map<Date, bool> data_;  // day off or not, years other than 2021
    std::vector<std::string> starts_;
};

/// Whether the date is a day off: holiday period, then adjusted working day, then weekend.
bool isholiday(const Date& date, const HolidayCalendar& calendar = HolidayCalendar::builtIn());
/// The same for a date in text, or for today when the text is empty; nullopt when
/// the text is not a date.
std::optional<bool> isholiday(std::string_view timestr = {}, const HolidayCalendar& calendar = HolidayCalendar::builtIn());

/// nullopt when no holiday of the calendar starts after `now` (for the built-in one, from
/// 1 October 2021 on).
std::optional<NextHoliday> findNextHoliday(const platform::LocalDateTime& now,
                                           const HolidayCalendar& calendar = HolidayCalendar::builtIn());

/// Caps on the calendar files read for one screen.
inline constexpr std::size_t kMaxHolidayFilesPerFolder = 64;
inline constexpr std::size_t kMaxHolidayDataDays = 20000;

/// The folders holding calendar files, the user's own first: "holidays" in the working
/// directory, then the data installed with the program.
std::vector<std::filesystem::path> holidayFolders();

/// The calendar with the *.ics files of the folders merged in, the first folder winning for
/// the dates it gives. A file that can't be used is skipped with one line in *messages.
HolidayCalendar loadHolidayCalendar(const std::vector<std::filesystem::path>& folders,
                                    std::vector<std::string>* messages);

/// The next-holiday line, e.g. "今天是工作日 距离下一个节假日2021-02-11还差1天12小时0分0秒 敬请期待！".
std::string nextHolidayLine(bool dayOff, const NextHoliday& next);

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
std::optional<Age> ageOn(const Date& born, const Date& today);

/// The age line, e.g. "伟大的您，已存于时间21载3月5天 无论再忙，也记得享受生活".
std::string ageLine(const Age& age);

/// Screen: asks for a date of birth, shows the age and a bar of the years against 120.
void calculate_age();

}  // namespace tarvo
