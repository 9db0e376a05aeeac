#pragma once
// The days off that the law fixes years ahead, for the years whose State Council notice is not out
// yet. The rules are those of the national regulation on public holidays (全国年节及纪念日放假办法)
// as amended by State Council Decree No. 795, in force since 1 January 2025. The notice of each
// year stretches these into longer breaks and moves weekend days; that part can't be known before
// it is published.
#include <string_view>
#include <vector>

#include "calendar/date.h"
#include "result.h"

namespace tarvo::calendar {

/// The first year these rules hold; every earlier year has its notice published.
inline constexpr int kFirstRuleYear = 2025;
/// The table of festival dates is read only up to this size.
inline constexpr std::size_t kMaxFestivalTableBytes = 64 * 1024;

/// The dates of one year that the lunar calendar and the solar terms fix.
struct FestivalDates {
    int year = 0;
    Date springFestival;  // the 1st day of the 1st lunar month
    Date qingming;        // the day of the Qingming solar term
    Date dragonBoat;      // the 5th day of the 5th lunar month
    Date midAutumn;       // the 15th day of the 8th lunar month
};

/// Reads the festival date table shipped with the calendars: lines of "year<TAB>spring festival
/// <TAB>qingming<TAB>dragon boat<TAB>mid-autumn", dates as 2027-02-06, years rising from 2025 on;
/// lines starting with '#' and blank lines are comments. Fails with the first line that is wrong.
Result<std::vector<FestivalDates>> readFestivalTable(std::string_view text);

/// A day off the regulation gives, with the holiday it belongs to.
struct StatutoryDay {
    Date date;
    std::string_view holiday;  // "春节"
};

/// The statutory days off of one year, in date order: 元旦 1 January; 春节 the lunar New Year's
/// Eve and the 1st to 3rd lunar days; 清明节; 劳动节 1 and 2 May; 端午节; 中秋节; 国庆节 1 to 3
/// October. A statutory day on a Saturday or a Sunday is made up on the first working day after
/// its holiday that no holiday has taken yet (补假); so is a day two holidays share, each keeping
/// its own day, as the 2020 notice counted Mid-Autumn on 1 October.
std::vector<StatutoryDay> statutoryDaysOff(const FestivalDates& dates);

}  // namespace tarvo::calendar
