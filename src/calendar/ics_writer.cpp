#include "calendar/ics_writer.h"

#include <cstdio>

namespace tarvo::calendar {

namespace {

/// The same stamp as the shipped calendars: the text then depends only on the days.
constexpr std::string_view kStamp = "20260101T000000Z";

/// An iCalendar TEXT value: backslash, semicolon and comma escaped, a line end as "\n".
std::string escaped(std::string_view value) {
    std::string out;
    for (const char c : value) {
        if (c == '\\' || c == ';' || c == ',') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '\r') continue;
        out += c;
    }
    return out;
}

/// Appends one content line, folded: at most 75 octets a line, never inside a UTF-8 sequence,
/// each continuation led by a blank.
void appendFolded(std::string& out, std::string_view line) {
    bool first = true;
    while (line.size() > 75) {
        std::size_t cut = first ? 75 : 74;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        first = false;
    }
    out.append(line);
    out += "\r\n";
}

std::string compact(const Date& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", d.year, d.month, d.day);
    return text;
}

}  // namespace

std::string holidayCalendarText(int year, std::string_view description, const std::vector<IcsDay>& days) {
    std::string out;
    const auto line = [&out](std::string_view text) { appendFolded(out, text); };
    line("BEGIN:VCALENDAR");
    line("VERSION:2.0");
    line("PRODID:-//tarvo//holidays//ZH");
    line("CALSCALE:GREGORIAN");
    line("X-WR-CALNAME:" + std::to_string(year) + "年中国法定节假日");
    line("X-WR-CALDESC:" + escaped(description));
    for (const auto& d : days) {
        line("BEGIN:VEVENT");
        line("UID:" + compact(d.first) + (d.dayOff ? "-off" : "-work") + "@tarvo");
        line("DTSTAMP:" + std::string(kStamp));
        line("DTSTART;VALUE=DATE:" + compact(d.first));
        line("DTEND;VALUE=DATE:" + compact(addDays(d.first, d.days)));
        line("SUMMARY:" + escaped(d.name + (d.dayOff ? "(休)" : "(班)")));
        if (!d.description.empty()) line("DESCRIPTION:" + escaped(d.description));
        line(std::string("X-APPLE-SPECIAL-DAY:") + (d.dayOff ? "WORK-HOLIDAY" : "ALTERNATE-WORKDAY"));
        line("TRANSP:TRANSPARENT");
        line("END:VEVENT");
    }
    line("END:VCALENDAR");
    return out;
}

}  // namespace tarvo::calendar
