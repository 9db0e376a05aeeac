#pragma once
// Reads holiday periods and adjusted working days from an iCalendar (RFC 5545) text with libical.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace tarvo::calendar {

/// One all-day event of a holiday calendar: `days` consecutive days from `first`.
struct HolidayEvent {
    int year = 0;
    int month = 0;
    int day = 0;
    int days = 1;
    bool dayOff = true;  // a holiday period; false: adjusted working days
    std::string name;    // the holiday, from the summary without its "(休)" or "(班)"; may be empty
};

/// The longest holiday name kept, in bytes: room for the longest a notice gave, 2015's
/// "中国人民抗日战争暨世界反法西斯战争胜利70周年纪念日" (74 bytes).
inline constexpr std::size_t kMaxHolidayNameBytes = 127;

/// Limits on what one calendar file may hold.
inline constexpr std::size_t kMaxHolidayFileBytes = 1024 * 1024;
inline constexpr std::size_t kMaxHolidayFileEvents = 2000;
/// One content line, folded parts joined: libical joins them by appending to a C string, which
/// costs the square of the line's length; no calendar's line comes near.
inline constexpr std::size_t kMaxHolidayLineBytes = 64 * 1024;
inline constexpr int kMaxHolidayEventDays = 31;  // no public holiday period comes near
/// Components open inside one another: calendars nest three (VCALENDAR, VEVENT, VALARM).
inline constexpr int kMaxHolidayFileNesting = 16;
inline constexpr int kFirstHolidayYear = 1949;
inline constexpr int kLastHolidayYear = 2199;

/// Reads every all-day VEVENT marked as a day off or a working day: by X-APPLE-SPECIAL-DAY
/// (WORK-HOLIDAY, ALTERNATE-WORKDAY), else by a summary ending in "(休)" or "(班)", half- or
/// full-width brackets; other events are left out. Lines may end in CR LF, LF or CR, names are
/// read in any case, and a leading UTF-8 byte-order mark is skipped. Fails with the reason for a
/// text that is not iCalendar, is cut short, has a line longer than kMaxHolidayLineBytes, nests too deep, holds too many events, or dates that
/// make no sense or do not exist.
Result<std::vector<HolidayEvent>> readHolidayEvents(std::string_view text);

}  // namespace tarvo::calendar
