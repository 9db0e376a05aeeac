#include "calendar/holiday_file.h"

#include <libical/ical.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "calendar/date.h"
#include "unicode.h"

namespace tarvo::calendar {

namespace {

struct ParserFree {
    void operator()(icalparser* p) const { icalparser_free(p); }
};
struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

/// Hands libical the text a line at a time, as fgets would, each line ending in LF whether the
/// file ends its lines in CR LF, LF or CR alone (as old Mac editors did).
struct LineSource {
    std::string_view rest;
};

char* nextLine(char* out, size_t size, void* data) {
    auto* source = static_cast<LineSource*>(data);
    if (source->rest.empty() || size < 2) return nullptr;
    const std::size_t content = std::min(source->rest.find_first_of("\r\n"), source->rest.size());
    const bool ended = content < source->rest.size();
    if (ended && content < size - 1) {
        // The whole line and its end fit: the end is given as one LF.
        std::memcpy(out, source->rest.data(), content);
        out[content] = '\n';
        out[content + 1] = '\0';
        source->rest.remove_prefix(content + (source->rest.compare(content, 2, "\r\n") == 0 ? 2 : 1));
    } else {
        // The last line without an end, or a piece of a longer one: libical reads on until a
        // piece ends in LF.
        const std::size_t n = std::min(content, size - 1);
        std::memcpy(out, source->rest.data(), n);
        out[n] = '\0';
        source->rest.remove_prefix(n);
    }
    return out;
}

/// Upper-cases the property name that starts an unfolded content line: names are
/// case-insensitive, but libical takes a lower-case "x-" name for a broken line.
void upperCaseName(char* line) {
    const std::size_t n = std::strcspn(line, ";:");
    if (line[n] == '\0') return;  // no name: libical reports the line as it is
    for (std::size_t i = 0; i < n; ++i) {
        if (line[i] >= 'a' && line[i] <= 'z') line[i] = static_cast<char>(line[i] - 32);
    }
}

/// The line starts with the given name followed by ':' or ';', in any case.
bool startsWithName(const char* line, std::string_view name) {
    const std::size_t n = std::strcspn(line, ";:");
    return line[n] != '\0' && unicode::equalsIgnoringAsciiCase(std::string_view(line, n), name);
}

enum class Kind { None, DayOff, Workday };

/// The summary without the blanks after it.
std::string_view summaryOf(icalcomponent* event) {
    const char* summary = icalcomponent_get_summary(event);
    std::string_view s(summary ? summary : "");
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

/// The summary's mark, "(休)" or "(班)" in half- or full-width brackets, or nothing.
Kind markOf(std::string_view summary, std::size_t* markBytes) {
    for (const auto& [mark, kind] : {std::pair{std::string_view("(休)"), Kind::DayOff}, {"（休）", Kind::DayOff},
                                     {"(班)", Kind::Workday}, {"（班）", Kind::Workday}}) {
        if (summary.ends_with(mark)) {
            *markBytes = mark.size();
            return kind;
        }
    }
    *markBytes = 0;
    return Kind::None;
}

Kind kindOf(icalcomponent* event) {
    for (auto* p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        const char* value = icalproperty_get_x(p);
        if (!name || !value || !unicode::equalsIgnoringAsciiCase(name, "X-APPLE-SPECIAL-DAY")) continue;
        if (unicode::equalsIgnoringAsciiCase(value, "WORK-HOLIDAY")) return Kind::DayOff;
        if (unicode::equalsIgnoringAsciiCase(value, "ALTERNATE-WORKDAY")) return Kind::Workday;
    }
    std::size_t markBytes = 0;
    return markOf(summaryOf(event), &markBytes);
}

/// The holiday's name: the summary without its mark, cut to a whole character within the bound.
std::string nameOf(icalcomponent* event) {
    std::string_view s = summaryOf(event);
    std::size_t markBytes = 0;
    markOf(s, &markBytes);
    s.remove_suffix(markBytes);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    if (s.size() > kMaxHolidayNameBytes) {
        std::size_t n = kMaxHolidayNameBytes;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
        s = s.substr(0, n);
    }
    return std::string(s);
}

/// The day of an all-day date; none when its year is out of range; a failure naming a date that
/// does not exist (libical takes any two digits for the month and the day).
Result<std::optional<std::chrono::sys_days>> dayOf(const icaltimetype& t) {
    if (icaltime_is_null_time(t) || t.year < kFirstHolidayYear || t.year > kLastHolidayYear) {
        return std::optional<std::chrono::sys_days>{};
    }
    const std::chrono::year_month_day ymd{std::chrono::year{t.year}, std::chrono::month{static_cast<unsigned>(t.month)},
                                          std::chrono::day{static_cast<unsigned>(t.day)}};
    if (!ymd.ok()) {
        return failure("有不存在的日期：" + isoText(Date{t.year, t.month, t.day}));
    }
    return std::optional{std::chrono::sys_days{ymd}};
}

/// A component the parser closed itself because its END was missing.
bool closedByParser(icalcomponent* c) {
    for (auto* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
        auto* type = icalproperty_get_first_parameter(p, ICAL_XLICERRORTYPE_PARAMETER);
        if (type && icalparameter_get_xlicerrortype(type) == ICAL_XLICERRORTYPE_COMPONENTPARSEERROR) return true;
    }
    for (auto* sub = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); sub;
         sub = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT)) {
        if (closedByParser(sub)) return true;
    }
    return false;
}

/// Whether every content line, its folded parts joined (a line end then a blank or a tab goes
/// on with the line), holds at most kMaxHolidayLineBytes; in one pass over the text.
bool linesWithinBound(std::string_view text) {
    std::size_t line = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            if (++line > kMaxHolidayLineBytes) return false;
            continue;
        }
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        const bool folded = i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t');
        if (!folded) {
            line = 0;
        } else {
            ++i;  // the blank that folds is not part of the line
        }
    }
    return true;
}

/// The top-level components of the text, when it is whole iCalendar.
Result<std::vector<Component>> parse(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return failure("不是 iCalendar 日历文件");
    // The byte-order mark Windows editors put before UTF-8 text.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (!linesWithinBound(text)) return failure("有一行超过" + std::to_string(kMaxHolidayLineBytes / 1024) + " KiB");
    const std::unique_ptr<icalparser, ParserFree> parser(icalparser_new());
    if (!parser) return failure("内存不足");
    std::vector<Component> roots;
    LineSource source{text};
    icalparser_set_gen_data(parser.get(), &source);
    // How many components are open, counted as libical counts them (every BEGIN opens one, every
    // END closes the innermost). libical builds, checks and frees the tree recursively, so a
    // file nested deeper than any calendar is refused before it is built.
    int depth = 0;
    for (;;) {
        char* line = icalparser_get_line(parser.get(), nextLine);
        if (!line) break;
        const std::unique_ptr<char, void (*)(void*)> owned(line, icalmemory_free_buffer);
        upperCaseName(line);
        const bool begins = startsWithName(line, "BEGIN");
        if (depth == 0) {
            if (line[0] == '\0') continue;  // blank lines between calendars
            // Outside a component only BEGIN may come; libical would warn on standard error
            // about an END there.
            if (!begins) return failure("不是 iCalendar 日历文件");
        }
        if (begins) {
            if (++depth > kMaxHolidayFileNesting) {
                return failure("嵌套层数超过" + std::to_string(kMaxHolidayFileNesting) + "层");
            }
        } else if (startsWithName(line, "END")) {
            --depth;
        }
        // A line libical can't read inside a component becomes an X-LIC-ERROR property there;
        // the properties the events are read from are then missing.
        if (icalcomponent* done = icalparser_add_line(parser.get(), line)) {
            roots.emplace_back(done);
            depth = 0;
        }
    }
    if (depth > 0) {
        // Whatever the parser holds of the unfinished component is freed with it.
        return failure("内容不完整，文件可能被截断");
    }
    if (roots.empty()) return failure("不是 iCalendar 日历文件");
    for (const auto& root : roots) {
        if (icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) return failure("不是 iCalendar 日历文件");
        if (closedByParser(root.get())) return failure("内容不完整，有未结束的部分");
    }
    return roots;
}

}  // namespace

Result<std::vector<HolidayEvent>> readHolidayEvents(std::string_view text) {
    const auto roots = parse(text);
    if (!roots) return failure(roots.error());
    std::vector<HolidayEvent> events;
    std::size_t count = 0;
    for (const auto& root : *roots) {
        for (auto* event = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT); event;
             event = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT)) {
            if (++count > kMaxHolidayFileEvents) {
                return failure("事件超过" + std::to_string(kMaxHolidayFileEvents) + "个");
            }
            const Kind kind = kindOf(event);
            if (kind == Kind::None) continue;
            auto* start = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
            if (!start) return failure("有节假日事件缺少开始日期");
            const icaltimetype first = icalproperty_get_dtstart(start);
            if (!first.is_date) continue;  // not an all-day event
            const auto firstDay = dayOf(first);
            if (!firstDay) return failure(firstDay.error());
            const auto from = *firstDay;
            std::optional<std::chrono::sys_days> to;  // the day after the last
            if (auto* end = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
                const icaltimetype last = icalproperty_get_dtend(end);
                if (last.is_date) {
                    const auto after = dayOf(last);
                    if (!after) return failure(after.error());
                    to = *after;
                }
            } else if (auto* length = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
                const icaldurationtype d = icalproperty_get_duration(length);
                const long long days = static_cast<long long>(d.weeks) * 7 + d.days;
                if (from && !d.is_neg && d.hours == 0 && d.minutes == 0 && d.seconds == 0 && days > 0 &&
                    days <= kMaxHolidayEventDays) {
                    to = *from + std::chrono::days{days};
                }
            } else if (from) {
                to = *from + std::chrono::days{1};
            }
            if (!from || !to) {
                return failure("有不合理的日期（年份须在" + std::to_string(kFirstHolidayYear) + "至" +
                       std::to_string(kLastHolidayYear) + "之间）");
            }
            const long long days = (*to - *from).count();
            if (days <= 0) return failure("有结束早于开始的日期");
            if (days > kMaxHolidayEventDays) return failure("有长于" + std::to_string(kMaxHolidayEventDays) + "天的假期");
            events.push_back(HolidayEvent{first.year, first.month, first.day, static_cast<int>(days),
                                           kind == Kind::DayOff, nameOf(event)});
        }
    }
    return events;
}

}  // namespace tarvo::calendar
