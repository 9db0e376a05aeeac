/*
 * Turns a text table of festival dates into checked rows, and one such row into the year's list of
 * days off. Reading is all or nothing: the first bad line refuses the whole table, so callers get
 * an unbroken run of years. The day calculation keeps no state between calls and works holiday by
 * holiday in date order, because an earlier holiday claims its make-up days before a later one.
 */
#include "calendar/statutory.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>

namespace tarvo::calendar {

namespace {

/// One holiday of the regulation: its name and its statutory days.
struct Holiday {
    // Views a string literal, so the copies handed out in StatutoryDay stay valid after the local
    // array is gone.
    std::string_view name;
    Date first;
    int days;
};

// Cuts the text before the next tab off the front of the line. Without a tab it takes all that is
// left, so a missing column reads as an empty field.
std::string_view nextField(std::string_view* line) {
    const auto tab = line->find('\t');
    const auto field = line->substr(0, tab);
    line->remove_prefix(tab == std::string_view::npos ? line->size() : tab + 1);
    return field;
}

/// A table line's year and dates, when they are what the table promises.
std::optional<FestivalDates> readRow(std::string_view line) {
    FestivalDates row;
    const auto yearText = nextField(&line);
    if (yearText.size() != 4 || !std::all_of(yearText.begin(), yearText.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Four digits were checked above, so stoi can neither throw nor overflow.
    row.year = std::stoi(std::string(yearText));
    for (Date* date : {&row.springFestival, &row.qingming, &row.dragonBoat, &row.midAutumn}) {
        const auto field = nextField(&line);
        const auto read = readIsoDate(field);
        if (!read || read->year != row.year) return std::nullopt;
        *date = *read;
    }
    // Text left over means more columns than the table has.
    if (!line.empty()) return std::nullopt;
    // Each festival keeps to the weeks it can fall in, so a column mix-up is caught here.
    const auto within = [&](const Date& d, Date from, Date to) { return !(d < from) && !(to < d); };
    const int y = row.year;
    if (!within(row.springFestival, {y, 1, 21}, {y, 2, 21}) || !within(row.qingming, {y, 4, 4}, {y, 4, 6}) ||
        !within(row.dragonBoat, {y, 5, 25}, {y, 6, 26}) || !within(row.midAutumn, {y, 9, 7}, {y, 10, 8}))
        return std::nullopt;
    return row;
}

}  // namespace

Result<std::vector<FestivalDates>> readFestivalTable(std::string_view text) {
    std::vector<FestivalDates> rows;
    for (int number = 1; !text.empty(); ++number) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const auto row = readRow(line);
        // The first row may start at any covered year; after it, a gap, a repeat or a step back
        // fails.
        if (!row || row->year < kFirstRuleYear || (!rows.empty() && row->year != rows.back().year + 1)) {
            return failure("第" + std::to_string(number) + "行不是按年份顺序排列的节日日期");
        }
        rows.push_back(*row);
    }
    if (rows.empty()) return failure("没有任何年份的节日日期");
    return rows;
}

std::vector<StatutoryDay> statutoryDaysOff(const FestivalDates& dates) {
    const int y = dates.year;
    std::array<Holiday, 7> holidays{{
        {"元旦", {y, 1, 1}, 1},
        {"春节", addDays(dates.springFestival, -1), 4},
        {"清明节", dates.qingming, 1},
        {"劳动节", {y, 5, 1}, 2},
        {"端午节", dates.dragonBoat, 1},
        {"中秋节", dates.midAutumn, 1},
        {"国庆节", {y, 10, 1}, 3},
    }};
    // In date order; Mid-Autumn on 1 October comes before National Day, as the notices name them.
    std::stable_sort(holidays.begin(), holidays.end(), [](const Holiday& a, const Holiday& b) { return a.first < b.first; });

    // Gathered for all holidays first, so that a make-up day cannot land on a later holiday's own
    // day.
    std::set<Date> statutory;
    for (const auto& h : holidays) {
        for (int i = 0; i < h.days; ++i) statutory.insert(addDays(h.first, i));
    }
    std::set<Date> taken;
    std::vector<StatutoryDay> off;
    for (const auto& h : holidays) {
        int owed = 0;
        for (int i = 0; i < h.days; ++i) {
            const Date d = addDays(h.first, i);
            const bool shared = !taken.insert(d).second;
            if (isWeekend(d) || shared) ++owed;
            off.push_back({d, h.name});
        }
        // The insert must stay the last test, since it also claims the day. With the Spring
        // Festival on Saturday 2027-02-06, the holiday runs from the 5th to the 8th, two days fall
        // on the weekend, and the 9th and 10th are added.
        for (Date d = addDays(h.first, h.days); owed > 0; d = addDays(d, 1)) {
            if (isWeekend(d) || statutory.count(d) || !taken.insert(d).second) continue;
            off.push_back({d, h.name});
            --owed;
        }
    }
    // Stable, so a shared day's entries keep the holidays' order and the erase below keeps the
    // earlier holiday's.
    std::stable_sort(off.begin(), off.end(), [](const StatutoryDay& a, const StatutoryDay& b) { return a.date < b.date; });
    // A shared day is listed once, under the holiday that came first.
    off.erase(std::unique(off.begin(), off.end(), [](const StatutoryDay& a, const StatutoryDay& b) { return a.date == b.date; }),
              off.end());
    return off;
}

}  // namespace tarvo::calendar
