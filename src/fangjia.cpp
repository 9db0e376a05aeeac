/*
 * Works out and words the off-work countdown, the next-holiday screen and the age calculator. The
 * calculations take the time or date as an argument and return values or lines, apart from the
 * console. nextholiday() and calculate_age() do the talking: they read the clock, call those
 * functions, print what comes back and pause so it can be read.
 */
#include "fangjia.h"

#include <algorithm>
#include <optional>

#include "dialog.h"
#include "numbers.h"
#include "platform/platform.h"
#include "unicode.h"

namespace tarvo {

namespace {

// A long long because a day in nanoseconds, 86.4 trillion, does not fit in 32 bits.
constexpr long long kNanosPerSecond = 1'000'000'000;
constexpr int kLifeSpanYears = 120;

/// `day` of the given month, or the month's last day when it is shorter.
calendar::Date clampedDate(int year, int month, int day) {
    return calendar::Date{year, month, std::min(day, calendar::daysInMonth(year, month))};
}

}  // namespace

// --- off-work countdown ---

std::optional<ClockTime> parseOffWorkTime(std::string_view answer) {
    // The answer gets ":0" for seconds and is read as H:M:S, so a typed H:M is all it may be.
    const std::string withSeconds = std::string(answer) + ":0";
    const std::string_view text = withSeconds;
    const auto colon1 = text.find(':');
    const auto colon2 = text.find(':', colon1 + 1);  // the first is there: ":0" was added
    // Exactly two colons must be there once \":0\" is added. \"18:30\" becomes \"18:30:0\" and
    // passes; \"18\" becomes \"18:0\" and has too few; \"18:30:15\" becomes \"18:30:15:0\" and has
    // too many.
    if (colon2 == std::string_view::npos || text.find(':', colon2 + 1) != std::string_view::npos) return std::nullopt;
    const auto hour = readAsciiDigits(text.substr(0, colon1), 2);
    const auto minute = readAsciiDigits(text.substr(colon1 + 1, colon2 - colon1 - 1), 2);
    const auto second = readAsciiDigits(text.substr(colon2 + 1), 2);
    // The hour ends at 23, so \"24:00\" is refused and midnight has to be typed as hour 0.
    if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    return ClockTime{*hour, *minute};
}

long long secondsUntil(ClockTime end, const platform::LocalDateTime& now) {
    // In whole nanoseconds, so 17:00:00.4 to 18:30 is 5399.6 s and floors to 5399 exactly.
    const long long target = (end.hour * 3600LL + end.minute * 60LL) * kNanosPerSecond;
    const long long current = (now.hour * 3600LL + now.minute * 60LL + now.second) * kNanosPerSecond + now.nanosecond;
    constexpr long long day = calendar::kSecondsPerDay * kNanosPerSecond;
    // The remainder of a negative difference is negative in C++, so a day is added and the
    // remainder taken again, which gives 0 up to just under a day. At 18:00 with an end of 09:00,
    // -9 h becomes 15 h, tomorrow's 09:00. At the exact end time the result is 0.
    const long long ahead = ((target - current) % day + day) % day;
    return ahead / kNanosPerSecond;
}

// Gives the same span in three units, each line complete in itself. 5399 seconds read as 1 hour 29
// minutes 59 seconds, then 89 minutes 59 seconds, then 5399 seconds.
OffWorkLines offWorkLines(long long s) {
    const long long h = s / 3600;
    const long long m = (s - 3600 * h) / 60;
    const long long sec = s - 3600 * h - 60 * m;
    const std::string head = "距离下班还有:";
    return OffWorkLines{
        head + std::to_string(h) + "小时" + std::to_string(m) + "分" + std::to_string(sec) + "秒",
        head + std::to_string(60 * h + m) + "分" + std::to_string(sec) + "秒",
        head + std::to_string(s) + "秒",
    };
}

// --- next-holiday screen ---

std::string nextHolidayLine(bool dayOff, const calendar::NextHoliday& next) {
    // Each unit is the remainder of the next larger one, divided down. 93784 seconds give 1 day, 2
    // hours, 3 minutes and 4 seconds.
    const long long days = next.sec / calendar::kSecondsPerDay;
    const long long hours = next.sec % calendar::kSecondsPerDay / 3600;
    const long long minutes = next.sec % 3600 / 60;
    const long long seconds = next.sec % 60;
    return std::string("今天是") + (dayOff ? "休息日" : "工作日") + " 距离下一个节假日" + std::string(next.next_day) +
           "还差" + std::to_string(days) + "天" + std::to_string(hours) + "小时" + std::to_string(minutes) + "分" +
           std::to_string(seconds) + "秒 敬请期待！";
}

namespace {

/// "2027-01-31、2027-02-14"
std::string dateList(const std::vector<calendar::Date>& dates) {
    std::string list;
    for (const auto& d : dates) list += (list.empty() ? "" : "、") + calendar::isoText(d);
    return list;
}

/// "下一个节假日：春节，2027-02-05至2027-02-13放假，共9天；2027-01-31、2027-02-14上班"
std::string breakLine(const calendar::HolidayBreak& b) {
    std::string line = "下一个节假日：";
    if (!b.name.empty()) line += b.name + "，";
    line += calendar::isoText(b.first);
    if (b.last != b.first) line += "至" + isoText(b.last);
    // Both ends are days off, hence the + 1: 5 to 13 February lie 8 days apart but make 9 days.
    line += "放假，共" + std::to_string(calendar::daysBetween(b.first, b.last) + 1) + "天";
    if (!b.workdays.empty()) line += "；" + dateList(b.workdays) + "上班";
    return line;
}

}  // namespace

// Whichever way it returns, the first line says whether today is a day off. With no holiday ahead,
// one more line gives the reason, which depends on whether the calendar has a last year to name.
std::vector<std::string> holidayLines(const calendar::HolidayCalendar& calendar, const platform::LocalDateTime& time) {
    const bool dayOff = calendar.isholiday(calendar::dateOf(time));
    const auto next = calendar.findNextHoliday(time);
    if (!next) {
        const std::string today = std::string("今天是") + (dayOff ? "休息日" : "工作日");
        if (const auto last = calendar.lastYear()) {
            return {today, "节假日日历只收录到" + std::to_string(*last) +
                               "年，之后没有可以倒计时的节假日；要加上新一年的安排，请把它的 .ics 日历文件放进当前目录的 holidays 文件夹"};
        }
        // The built-in calendar holds 2021 only; from its last holiday on there is nothing to count to.
        return {today, "内置的节假日日历只收录到2021年国庆节，之后没有可以倒计时的节假日"};
    }
    std::vector<std::string> lines{nextHolidayLine(dayOff, *next)};
    // The built-in table's periods carry no names; they are shown as they always were.
    if (next->holiday.builtIn) return lines;
    lines.push_back(breakLine(next->holiday));
    if (next->holiday.workedOut) {
        // A worked-out break ends in its holiday's year, even when a weekend before opens it.
        lines.push_back(std::to_string(next->holiday.last.year) +
                        "年的放假安排尚未发布，以上按法定节假日推算，调休以国务院办公厅的通知为准；新安排发布后，把它的 "
                        ".ics 文件放进当前目录的 holidays 文件夹即可");
    }
    return lines;
}

void nextholiday() {
    say("计算中，请等待...");
    const auto loaded = calendar::loadHolidayCalendar(calendar::holidayFolders(platform::services().data->holidays()));
    // Load messages go out before the countdown, so a problem with a calendar file is read ahead
    // of the result it may affect.
    for (const auto& m : loaded.messages) say(m);
    for (const auto& line : holidayLines(loaded.calendar, now())) say(line);
    say("显示10秒后返回主界面");
    // The line above spells out 10 seconds by hand, so it has to change together with this
    // constant. The 5-second lines of the age screen depend on kAgePause in the same way.
    pause(kNextHolidayPause);
}

// --- age calculator ---

std::optional<Age> ageOn(const calendar::Date& born, const calendar::Date& today) {
    // A birth date after today has no age. Today itself passes and gives 0 years, 0 months and 0
    // days.
    if (today < born) return std::nullopt;
    // A birthday missing from a year (29 February) is kept on that month's last day.
    const calendar::Date thisYear = clampedDate(today.year, born.month, born.day);
    const bool beforeBirthday = today < thisYear;
    Age age;
    age.years = today.year - born.year - (beforeBirthday ? 1 : 0);
    // The months are counted from the latest birthday reached. Born 2000-08-20 and asked on
    // 2024-03-05, this year's birthday is still ahead, so the age is 23 years and counting starts
    // at 2023-08-20.
    const calendar::Date last = beforeBirthday ? clampedDate(today.year - 1, born.month, born.day) : thisYear;
    // Monthly anniversaries fall on born's day, or on the last day of a shorter month.
    calendar::Date from = last;
    // Stops at 11 because the twelfth step would be the next birthday, which is still ahead.
    for (int k = 1; k <= 11; ++k) {
        const int index = last.month - 1 + k;
        // Each step is taken from `last` with born's own day, not from the previous anniversary;
        // otherwise a birth on the 31st would stay on the 28th after February. In the example, k =
        // 6 gives index 13, so February 2024, and 2024-02-20 has been reached; k = 7 gives
        // 2024-03-20, which ends the loop.
        const calendar::Date anniversary = clampedDate(last.year + index / 12, index % 12 + 1, born.day);
        if (today < anniversary) break;
        age.months = k;
        from = anniversary;
    }
    // Days since the last anniversary reached: from 2024-02-20 to 2024-03-05 is 14, so the example
    // ends at 23 years, 6 months and 14 days.
    age.days = static_cast<int>(calendar::daysBetween(from, today));
    return age;
}

std::string ageLine(const Age& age) {
    return "伟大的您，已存于时间" + std::to_string(age.years) + "载" + std::to_string(age.months) + "月" +
           std::to_string(age.days) + "天 无论再忙，也记得享受生活";
}

// The three questions are asked before any answer is checked, so a bad year is reported after the
// day has been typed.
void calculate_age() {
    const Answer yearText = ask("请输入出生哪一年：");
    const Answer monthText = ask("请输入出生哪一月：");
    const Answer dayText = ask("请输入出生哪一日：");
    // A line too long to keep is no whole number.
    const auto numberIn = [](const Answer& answer) {
        return answer.tooLong ? std::nullopt : readWholeNumber(answer.text);
    };

    const auto refuse = [](std::string_view message) {
        say(message);
        say("等待5秒");
        pause(kAgePause);
    };
    const auto year = numberIn(yearText);
    if (!year) return refuse("出生年份必须是一个整数，如 2000");
    const auto month = numberIn(monthText);
    if (!month) return refuse("出生月份必须是一个整数，如 3");
    const auto day = numberIn(dayText);
    if (!day) return refuse("出生日必须是一个整数，如 20");

    const auto y = year->within(1, 9999);
    const auto m = month->within(1, 12);
    const auto d = day->within(1, 31);
    // Built from the numbers as read, not the bounded ones, so a refusal can still show a month of
    // 13.
    const std::string asTyped = year->text() + "年" + month->text() + "月" + day->text() + "日";
    // The zeros just fill the date when a part is out of range; the test below refuses such a date
    // before looking at `born`.
    const calendar::Date born{static_cast<int>(y.value_or(0)), static_cast<int>(m.value_or(0)),
                              static_cast<int>(d.value_or(0))};
    // The ranges alone would let 2023-02-29 through, so the whole date is checked as well.
    if (!y || !m || !d || !calendar::isRealDate(born)) return refuse(asTyped + "不是一个真实存在的日期，请检查");

    const auto age = ageOn(born, calendar::dateOf(now()));
    if (!age) return refuse("出生日期" + asTyped + "晚于今天，请检查");

    say(ageLine(*age));
    say("您的生命进程：");
    auto& bar = *platform::services().progress;
    bar.begin(kLifeSpanYears);
    // One step for each full year lived, capped at the bar's total so that a greater age doesn't
    // run past its end.
    for (int step = 0; step < std::min(age->years, kLifeSpanYears); ++step) bar.advance();
    bar.close();
    say("等待5秒");
    pause(kAgePause);
}

}  // namespace tarvo
