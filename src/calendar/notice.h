#pragma once
// Reading the State Council's yearly holiday notice (国务院办公厅关于YYYY年部分节假日安排的通知)
// from its text as people copy it from a web page: the title, the numbered items "一、元旦：…" to
// "七、国庆节：…", and the frame around them. Every form the notices have used since 2007 is read;
// anything in an item that is not understood refuses the whole notice, so a year is never taken
// half read.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/date.h"
#include "calendar/ics_writer.h"
#include "calendar/statutory.h"
#include "result.h"

namespace tarvo::calendar {

/// A notice is a page or two; a text far longer is not one.
inline constexpr std::size_t kMaxNoticeBytes = 256 * 1024;

/// One numbered item of a notice: one holiday, or two sharing a break ("中秋节、国庆节").
struct NoticeHoliday {
    std::string name;            // the notices' full names: "清明节", not "清明"
    std::vector<Date> daysOff;   // in order; the weekends inside the break included
    std::vector<Date> workdays;  // the weekend days worked instead (调休上班), in order
    int line = 0;                // where the item starts in the text, from 1
};

struct Notice {
    int year = 0;
    std::string title;  // "国务院办公厅关于2027年部分节假日安排的通知（国办发明电〔2026〕10号）", or empty
    std::vector<NoticeHoliday> holidays;  // in the notice's order
};

/// Reads a notice's text (UTF-8). Full-width and half-width punctuation and digits, blanks
/// anywhere, blank lines or none, "至" or a dash for a range, dates with or without their year
/// (a New Year's break may begin in December of the year before), weekdays in brackets (checked
/// against the date), "放假调休，共N天" (checked), "上班", "补休", "与周末连休", the older
/// "…两个公休日调至…" sentences, and the greeting, closing and signature around the items.
/// Fails naming the line of the first item it cannot read whole, or when the text holds no item
/// or no year.
Result<Notice> readNotice(std::string_view text);

/// The first statutory day off of the notice's year that the notice does not give off, for a
/// notice of a year the regulation in force covers (kFirstRuleYear on); nullopt when none is
/// missing.
std::optional<StatutoryDay> missingStatutoryDay(const Notice& notice, const FestivalDates& festivals);

/// What was understood of one item, for the user to check: "春节：2027-02-05至2027-02-13放假，共9天；
/// 2027-01-31、2027-02-14上班".
std::string describeHoliday(const NoticeHoliday& holiday);

/// The notice as a calendar of the shipped files' form: one event for each run of days off of an
/// item, one for each working day.
std::string noticeCalendar(const Notice& notice);

}  // namespace tarvo::calendar
