/*
 * Turns one year's breaks into IcsDay entries and has holidayCalendarText write them. Each break
 * gives one entry for its days off and one for each working day that goes with it. A sweep over
 * the year then picks up worked weekend days that no break listed. Days off come first in the
 * result, then the working days by date.
 */
#include "calendar/holiday_export.h"

#include <algorithm>
#include <set>

#include "calendar/ics_writer.h"

namespace tarvo::calendar {

namespace {

std::string nameOf(const HolidayBreak& b) { return b.name.empty() ? std::string("节假日") : b.name; }

}  // namespace

std::string exportHolidayYear(const HolidayCalendar& calendar, int year) {
    const bool workedOut = calendar.sourceOf(year) == HolidayCalendar::YearSource::WorkedOut;
    const std::string note = workedOut ? std::to_string(year) +
                                             "年的放假安排尚未发布：按法定节假日推算，调休以国务院办公厅的通知为准"
                                       : std::string();
    std::vector<IcsDay> off;
    std::vector<IcsDay> work;
    std::set<Date> named;  // working days already under a break
    std::vector<const HolidayBreak*> ofYear;
    for (const auto& b : calendar.breaks()) {
        if (b.last.year != year) continue;
        ofYear.push_back(&b);
        // daysBetween leaves out one end, hence the 1 added: the 1st to the 3rd is 2 + 1 = 3 days.
        off.push_back({b.first, static_cast<int>(daysBetween(b.first, b.last)) + 1, true, nameOf(b), note});
        for (const auto& d : b.workdays) {
            // A day the calendar counts as off is skipped before it can enter the set; a day two
            // breaks list stays with the first.
            if (calendar.isholiday(d) || !named.insert(d).second) continue;
            work.push_back({d, 1, false, nameOf(b), note});
        }
    }
    // Every other weekend day of the year that is worked, under the nearest break.
    for (Date d{year, 1, 1}; d.year == year; d = addDays(d, 1)) {
        if (!isWeekend(d) || calendar.isholiday(d) || named.count(d)) continue;
        const HolidayBreak* nearest = nullptr;
        long long best = 0;
        for (const auto* b : ofYear) {
            // The gap runs to the break's nearer end. On a tie the earlier break in the list
            // stays, as only a smaller gap replaces it.
            const long long gap = d < b->first ? daysBetween(d, b->first) : daysBetween(b->last, d);
            if (!nearest || gap < best) nearest = b, best = gap;
        }
        work.push_back({d, 1, false, nearest ? nameOf(*nearest) : std::string("调休"), note});
    }
    const auto byDate = [](const IcsDay& a, const IcsDay& b) { return a.first < b.first; };
    std::sort(work.begin(), work.end(), byDate);
    off.insert(off.end(), work.begin(), work.end());
    const std::string description = workedOut ? note
                                              : std::to_string(year) + "年的放假安排，按国务院办公厅的通知；由 tarvo holiday export 导出";
    return holidayCalendarText(year, description, off);
}

}  // namespace tarvo::calendar
