#pragma once
// The holiday calendar: the days its sources give (calendar files, the built-in table), and for the
// years from 2025 on that no source publishes, the days off the regulation fixes. One model for
// whether a day is off and for the next holiday's countdown.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "calendar/date.h"
#include "calendar/holiday_file.h"
#include "calendar/statutory.h"
#include "platform/clock.h"

namespace tarvo::calendar {

/// A break: a run of days off around one or more holidays.
struct HolidayBreak {
    Date first;
    Date last;
    std::string name;            // "春节", "中秋节、国庆节"; empty when the source names none
    std::vector<Date> workdays;  // the adjusted working days that go with it, when known
    bool builtIn = false;        // from a built-in source
    bool workedOut = false;      // from the regulation: the year's notice is not in the data
};

/// Calls visit(day, event) for every real day the events cover, in order, until it says false;
/// false when it did.
template <typename Visit>
bool forEachEventDay(const std::vector<HolidayEvent>& events, Visit visit) {
    for (const auto& e : events) {
        const Date first{e.year, e.month, e.day};
        if (!isRealDate(first)) continue;
        for (int i = 0; i < e.days; ++i) {
            if (!visit(addDays(first, i), e)) return false;
        }
    }
    return true;
}

/// The events of one source (a folder of calendar files, the built-in table), and the years whose
/// arrangement they publish. A built-in source stands for a year it publishes only where no other
/// source publishes that year, and then alone: no other source's days of that year count.
struct HolidaySource {
    std::vector<HolidayEvent> events;
    std::set<int> years;
    bool builtIn = false;
};

/// The table built into the program, as a source (defined with the table).
HolidaySource builtInSource();

/// The next holiday after a moment: its first day as shown ("2021-02-11"), the count of whole
/// seconds from the moment (fraction dropped) to 23:59:59 of that day, both ends counted, and
/// the break it opens.
struct NextHoliday {
    std::string next_day;
    long long sec = 0;
    HolidayBreak holiday;
};

class HolidayCalendar {
public:
    /// No source: weekends alone.
    HolidayCalendar();
    /// The days the sources give, the first answer given for a date winning (a folder whose files
    /// disagree is refused when it is read), then the regulation's days off for every year of the
    /// festival table from 2025 on that no source publishes.
    HolidayCalendar(const std::vector<HolidaySource>& sources, const std::vector<FestivalDates>& festivals);

    /// Holiday period, then adjusted working day, then weekend.
    bool isholiday(const Date& date) const;
    /// Every break known, in date order.
    const std::vector<HolidayBreak>& breaks() const { return breaks_; }
    /// nullopt when no break starts after `now`.
    std::optional<NextHoliday> findNextHoliday(const platform::LocalDateTime& now) const;
    /// The last year the sources or the festival table cover; nullopt when only built-in sources
    /// give days.
    std::optional<int> lastYear() const { return lastYear_; }

    /// Where a year's days off come from: a published arrangement (a source's), the regulation alone (worked out), or nothing but weekends (not covered).
    enum class YearSource { Uncovered, Published, WorkedOut };
    YearSource sourceOf(int year) const;

    /// The built-in source alone (defined with it).
    static const HolidayCalendar& builtIn();

private:
    void addSourceBreaks();
    void addWorkedOutBreaks();

    struct Day {
        bool off;
        std::string name;
        bool builtIn;
    };
    std::map<Date, Day> data_;                // from the sources
    std::map<Date, std::string_view> rules_;  // worked out, years no source publishes
    std::vector<HolidayBreak> breaks_;
    std::optional<int> lastYear_;
    std::set<int> publishedYears_;
    std::set<int> workedOutYears_;
    std::set<int> builtInYears_;  // years a built-in source stands for, alone
};

/// Whether the date in text is a day off (holiday period, then adjusted working day, then
/// weekend), or today by the clock when the text is empty; nullopt when the text is not a date.
std::optional<bool> isholiday(platform::Clock& clock, std::string_view timestr = {},
                              const HolidayCalendar& calendar = HolidayCalendar::builtIn());

}  // namespace tarvo::calendar
