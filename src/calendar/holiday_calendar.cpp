#include "calendar/holiday_calendar.h"

#include <algorithm>
#include <cstdlib>

namespace tarvo::calendar {

namespace {

/// An adjusted working day goes with the nearest break of the holiday it names, when one lies
/// this close (a Spring Festival's working day may come weeks before it); else with the nearest
/// break, when one lies within kWorkdayReach.
constexpr long long kNamedWorkdayReach = 45;
constexpr long long kWorkdayReach = 14;

/// Whether a break's joined names ("中秋节、国庆节") hold this one.
bool holdsName(std::string_view joined, std::string_view name) {
    while (!joined.empty()) {
        const auto cut = joined.find("、");
        if (joined.substr(0, cut) == name) return true;
        if (cut == std::string_view::npos) break;
        joined.remove_prefix(cut + std::string_view("、").size());
    }
    return false;
}

/// Seconds since the epoch's midnight of a wall-clock reading, fraction dropped. The calendar's
/// local time has no daylight saving, so wall-clock arithmetic is exact.
long long wallSeconds(const platform::LocalDateTime& t) {
    const long long days = toDays(dateOf(t)).time_since_epoch().count();
    return days * kSecondsPerDay + t.hour * 3600LL + t.minute * 60LL + t.second;
}

/// The names in the order they come, each once: "中秋节、国庆节".
void addName(std::string* joined, std::string_view name) {
    if (name.empty() || holdsName(*joined, name)) return;
    if (!joined->empty()) joined->append("、");
    joined->append(name);
}

}  // namespace

HolidayCalendar::HolidayCalendar() : HolidayCalendar({}, {}) {}

HolidayCalendar::HolidayCalendar(const std::vector<HolidaySource>& sources, const std::vector<FestivalDates>& festivals) {
    std::set<int> published;
    for (const auto& source : sources) {
        if (!source.builtIn) published.insert(source.years.begin(), source.years.end());
    }
    // A built-in source's year stands unless another source publishes it; then that source's
    // days, names and working days are the year's. The first built-in source to claim a year has it.
    std::map<int, std::size_t> builtInFor;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!sources[i].builtIn) continue;
        for (const int year : sources[i].years) {
            if (!published.count(year)) builtInFor.emplace(year, i);
        }
    }
    for (const auto& [year, source] : builtInFor) builtInYears_.insert(year);
    published.insert(builtInYears_.begin(), builtInYears_.end());
    bool fromData = false;  // a day given by a source other than a built-in one
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const bool builtIn = sources[i].builtIn;
        forEachEventDay(sources[i].events, [&](const Date& d, const HolidayEvent& e) {
            const auto held = builtInFor.find(d.year);
            if (held != builtInFor.end() ? held->second != i : builtIn) return true;
            // A date an earlier answer gave keeps it.
            if (data_.emplace(d, Day{e.dayOff, e.name, builtIn}).second && !builtIn) fromData = true;
            return true;
        });
    }
    for (const auto& year : festivals) {
        if (year.year < kFirstRuleYear || published.count(year.year)) continue;
        for (const auto& day : statutoryDaysOff(year)) rules_.emplace(day.date, day.holiday);
        workedOutYears_.insert(year.year);
    }
    // A year the sources name, or give days of without a worked-out year beside them.
    publishedYears_ = published;
    for (const auto& [date, day] : data_) {
        if (!workedOutYears_.count(date.year)) publishedYears_.insert(date.year);
    }
    // Days of built-in sources alone are no data to count the last year by: they tell of their
    // own end.
    if (fromData || !festivals.empty()) {
        if (!data_.empty()) lastYear_ = data_.rbegin()->first.year;
        if (!festivals.empty()) lastYear_ = std::max(lastYear_.value_or(festivals.back().year), festivals.back().year);
    }

    addSourceBreaks();
    addWorkedOutBreaks();
    std::stable_sort(breaks_.begin(), breaks_.end(), [](const HolidayBreak& a, const HolidayBreak& b) { return a.first < b.first; });
}

void HolidayCalendar::addSourceBreaks() {
    // Each run of days off the sources give, whether one event covers it or one event each day;
    // a built-in source's runs stay its own.
    for (const auto& [date, day] : data_) {
        if (!day.off) continue;
        if (!breaks_.empty() && breaks_.back().last == addDays(date, -1) && breaks_.back().builtIn == day.builtIn) {
            breaks_.back().last = date;
        } else {
            breaks_.push_back(HolidayBreak{date, date, {}, {}, day.builtIn, false});
        }
        addName(&breaks_.back().name, day.name);
    }
    // Their adjusted working days go with the break of the holiday they name (a Sunday named for
    // National Day is its, though Mid-Autumn's break may be nearer), or else with the nearest
    // break, of the same kind of source.
    for (const auto& [date, day] : data_) {
        if (day.off) continue;
        HolidayBreak* named = nullptr;
        HolidayBreak* nearest = nullptr;
        long long bestNamed = kNamedWorkdayReach + 1;
        long long best = kWorkdayReach + 1;
        for (auto b = breaks_.begin(); b != breaks_.end(); ++b) {
            if (b->builtIn != day.builtIn) continue;
            const long long gap = date < b->first ? daysBetween(date, b->first) : daysBetween(b->last, date);
            if (gap < best) best = gap, nearest = &*b;
            if (!day.name.empty() && gap < bestNamed && holdsName(b->name, day.name)) bestNamed = gap, named = &*b;
        }
        if (named) nearest = named;
        if (nearest) nearest->workdays.push_back(date);
    }
}

void HolidayCalendar::addWorkedOutBreaks() {
    // The regulation's days off with the weekends that join them, which the notices count into
    // the break.
    const auto freeWeekend = [&](const Date& d) {
        return !builtInYears_.count(d.year) && isWeekend(d) && !data_.count(d) && !rules_.count(d);
    };
    const std::size_t firstWorkedOut = breaks_.size();
    for (const auto& [date, holiday] : rules_) {
        if (data_.count(date)) continue;  // a file's answer wins for its date
        bool joins = breaks_.size() > firstWorkedOut;
        for (Date d = joins ? addDays(breaks_.back().last, 1) : date; joins && d < date; d = addDays(d, 1)) {
            joins = freeWeekend(d);
        }
        if (!joins) {
            Date first = date;
            while (freeWeekend(addDays(first, -1))) first = addDays(first, -1);
            breaks_.push_back(HolidayBreak{first, date, {}, {}, false, true});
        }
        breaks_.back().last = date;
        addName(&breaks_.back().name, holiday);
    }
    for (auto b = breaks_.begin() + static_cast<std::ptrdiff_t>(firstWorkedOut); b != breaks_.end(); ++b) {
        while (freeWeekend(addDays(b->last, 1))) b->last = addDays(b->last, 1);
    }
}

HolidayCalendar::YearSource HolidayCalendar::sourceOf(int year) const {
    if (publishedYears_.count(year)) return YearSource::Published;
    if (workedOutYears_.count(year)) return YearSource::WorkedOut;
    return YearSource::Uncovered;
}

bool HolidayCalendar::isholiday(const Date& date) const {
    if (const auto at = data_.find(date); at != data_.end()) return at->second.off;
    if (rules_.count(date)) return true;
    return isWeekend(date);
}

std::optional<NextHoliday> HolidayCalendar::findNextHoliday(const platform::LocalDateTime& now) const {
    const long long start = wallSeconds(now);
    for (const auto& b : breaks_) {
        const long long dayStart = toDays(b.first).time_since_epoch().count() * kSecondsPerDay;
        // Only a start later than now counts: at exactly 00:00:00 the day has begun.
        if (dayStart <= start) continue;
        const long long end = dayStart + kSecondsPerDay - 1;  // 23:59:59 of that day
        return NextHoliday{isoText(b.first), end - start + 1, b};
    }
    return std::nullopt;
}

std::optional<bool> isholiday(platform::Clock& clock, std::string_view timestr, const HolidayCalendar& calendar) {
    if (timestr.empty()) return calendar.isholiday(dateOf(clock.now()));
    const auto date = readDate(timestr);
    if (!date) return std::nullopt;
    return calendar.isholiday(*date);
}

}  // namespace tarvo::calendar
