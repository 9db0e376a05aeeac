/*
 * Parses the index text in one forward pass: a header line, then F records giving a file's name
 * and size, each followed by the E records of its events. Lines are split into views of the text,
 * so it must outlive them; names are copied only into the result. A line that fails a check
 * discards everything read so far, so a caller never gets half an index.
 */
#include "calendar/calendar_index.h"

#include <array>

#include "calendar/date.h"
#include "numbers.h"

namespace tarvo::calendar {

namespace {

/// The tab-separated fields of a line, at most five; more count as a sixth.
struct Fields {
    std::array<std::string_view, 5> at;
    // Can reach 6, one past the array, so it is compared with an exact count before the fields are
    // used.
    std::size_t size = 0;
};

Fields fields(std::string_view line) {
    Fields out;
    for (;;) {
        if (out.size == out.at.size()) {
            ++out.size;  // too many: no record of the index has them
            return out;
        }
        const auto tab = line.find('\t');
        out.at[out.size++] = line.substr(0, tab);
        if (tab == std::string_view::npos) return out;
        line.remove_prefix(tab + 1);
    }
}

/// "20260101"
std::optional<Date> compactDate(std::string_view text) {
    // On a shorter text the later substr calls could start past the end and throw.
    if (text.size() != 8) return std::nullopt;
    const auto year = readAsciiDigits(text.substr(0, 4), 4);
    const auto month = readAsciiDigits(text.substr(4, 2), 2);
    const auto day = readAsciiDigits(text.substr(6, 2), 2);
    if (!year || !month || !day) return std::nullopt;
    const Date date{*year, *month, *day};
    if (!isRealDate(date) || date.year < kFirstHolidayYear || date.year > kLastHolidayYear) return std::nullopt;
    return date;
}

}  // namespace

std::optional<CalendarIndex> readCalendarIndex(std::string_view text, int firstYear, int lastYear) {
    if (text.size() > kMaxHolidayIndexBytes || !text.starts_with("tarvo-holiday-index\t1\n")) return std::nullopt;
    text.remove_prefix(std::string_view("tarvo-holiday-index\t1\n").size());
    CalendarIndex index;
    IndexedFile* current = nullptr;
    while (!text.empty()) {
        const auto end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;  // cut short
        const Fields line = fields(text.substr(0, end));
        const auto& f = line.at;
        text.remove_prefix(end + 1);
        if (line.size == 3 && f[0] == "F") {
            const auto bytes = readAsciiDigits(f[2], 9);
            if (!bytes || f[1].empty() || index.count(f[1])) return std::nullopt;
            current = &index[std::string(f[1])];
            current->bytes = static_cast<std::uintmax_t>(*bytes);
        } else if (line.size == 5 && f[0] == "E" && current) {
            // An event the window does not need is left unread.
            const auto year = readAsciiDigits(f[1].substr(0, 4), 4);
            if (!year) return std::nullopt;
            // A break can begin in the December before, so one earlier year is kept: a window of
            // 2026 to 2028 keeps starts from 2025 on. Of a skipped event only the year digits are
            // checked.
            if (*year < firstYear - 1 || *year > lastYear) continue;
            const auto first = compactDate(f[1]);
            const auto after = compactDate(f[2]);
            if (!first || !after || (f[3] != "0" && f[3] != "1") || f[4].size() > kMaxHolidayNameBytes) return std::nullopt;
            // The second date is the day after the last one: 20260101 to 20260104 is 3 days, while
            // equal dates give 0 and are refused.
            const long long days = daysBetween(*first, *after);
            if (days <= 0 || days > kMaxHolidayEventDays || current->events.size() >= kMaxHolidayFileEvents) return std::nullopt;
            current->events.push_back(HolidayEvent{first->year, first->month, first->day, static_cast<int>(days), f[3] == "1",
                                                   std::string(f[4])});
        } else {
            return std::nullopt;
        }
    }
    // A header without records gives an empty index, not nullopt.
    return index;
}

}  // namespace tarvo::calendar
