// Calendar files as other programs and hostile hands write them: byte-order marks, names in
// lower case, every kind of line end, dates that do not exist, and nesting without end.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "calendar/holiday_file.h"

namespace tarvo::calendar {
namespace {

/// A calendar holding one VEVENT of the given body, its lines ended in CR LF.
std::string oneEventCalendar(std::string_view body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//ZH\r\nBEGIN:VEVENT\r\nUID:x\r\n" +
           std::string(body) + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

/// A calendar whose event holds components inside one another, `depth` open at the deepest.
std::string nestedCalendar(int depth) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20270201\r\nSUMMARY:春节(休)\r\n";
    for (int i = 2; i < depth; ++i) text += "BEGIN:X-LEVEL\r\n";
    for (int i = 2; i < depth; ++i) text += "END:X-LEVEL\r\n";
    return text + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

using Event = std::tuple<int, int, int, int, bool>;  // year, month, day, days, day off

/// The spring calendar with a DESCRIPTION line of `bytes` bytes in all, name included, its text
/// broken every 60 bytes by `breakWith`: nothing, a fold that goes on with the line, or a line end
/// and the next line's name.
std::string longLine(std::size_t bytes, std::string_view breakWith) {
    std::string line = "DESCRIPTION:";
    std::size_t content = line.size();
    while (content < bytes) {
        const std::size_t piece = std::min<std::size_t>(60, bytes - content);
        line.append(piece, 'x');
        content += piece;
        if (content < bytes) line += breakWith;
    }
    return oneEventCalendar(line + "\r\nDTSTART;VALUE=DATE:20270201\r\nDTEND;VALUE=DATE:20270204\r\nSUMMARY:春节(休)\r\n");
}

TEST(CalendarFile, ReadsWhatOtherEditorsWriteAndNamesWhatItRefuses) {
    const std::string spring = oneEventCalendar("DTSTART;VALUE=DATE:20270201\r\nDTEND;VALUE=DATE:20270204\r\nSUMMARY:春节(休)\r\n");
    const Event springEvent{2027, 2, 1, 3, true};
    // 74,000 components inside one another and closed again: a megabyte that once overflowed
    // the stack.
    const auto deep = [](std::string_view prefix, std::string_view begin, std::string_view end) {
        std::string text(prefix);
        for (int i = 0; i < 74000; ++i) text += begin;
        for (int i = 0; i < 74000; ++i) text += end;
        return text;
    };
    struct Case {
        const char* what;
        std::string text;
        std::vector<Event> events;  // what is read; none when refused
        const char* reason = "";    // why it is refused
    };
    const Case cases[] = {
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + spring, {springEvent}},
        {"LF line ends", replaceAll(spring, "\r\n", "\n"), {springEvent}},
        {"CR line ends", replaceAll(spring, "\r\n", "\r"), {springEvent}},
        {"CR LF, LF and CR mixed", replaceAll(replaceAll(spring, "VALUE=DATE:20270201\r\n", "VALUE=DATE:20270201\n"),
                                              "SUMMARY:春节(休)\r\n", "SUMMARY:春节(休)\r"),
         {springEvent}},
        {"a line folded after a CR", replaceAll(spring, "SUMMARY:春节(休)\r\n", "SUMMARY:春\r 节(休)\r"), {springEvent}},
        {"names in lower case",
         "begin:vcalendar\r\nversion:2.0\r\nbegin:vevent\r\ndtstart;value=date:20270301\r\n"
         "x-apple-special-day:ALTERNATE-WORKDAY\r\nend:vevent\r\nend:vcalendar\r\n",
         {Event{2027, 3, 1, 1, false}}},
        {"a summary's name in mixed case", oneEventCalendar("DtStart;Value=Date:20270301\r\nSummary:春节(休)\r\n"),
         {Event{2027, 3, 1, 1, true}}},
        {"29 February of a leap year", oneEventCalendar("DTSTART;VALUE=DATE:20280229\r\nSUMMARY:x(休)\r\n"),
         {Event{2028, 2, 29, 1, true}}},
        {"30 February", oneEventCalendar("DTSTART;VALUE=DATE:20270230\r\nSUMMARY:x(休)\r\n"), {},
         "有不存在的日期：2027-02-30"},
        {"a thirteenth month", oneEventCalendar("DTSTART;VALUE=DATE:20271301\r\nSUMMARY:x(休)\r\n"), {},
         "有不存在的日期：2027-13-01"},
        {"an end that does not exist",
         oneEventCalendar("DTSTART;VALUE=DATE:20270130\r\nDTEND;VALUE=DATE:20270132\r\nSUMMARY:x(休)\r\n"), {},
         "有不存在的日期：2027-01-32"},
        {"a day that does not exist in a year out of range",
         oneEventCalendar("DTSTART;VALUE=DATE:99990230\r\nSUMMARY:x(休)\r\n"), {},
         "有不合理的日期（年份须在1949至2199之间）"},
        {"nesting at the bound", nestedCalendar(kMaxHolidayFileNesting), {Event{2027, 2, 1, 1, true}}},
        {"nesting one past the bound", nestedCalendar(kMaxHolidayFileNesting + 1), {}, "嵌套层数超过16层"},
        {"a megabyte of nesting", deep("BEGIN:VCALENDAR\n", "BEGIN:X\n", "END:X\n"), {}, "嵌套层数超过16层"},
        {"a megabyte of nesting after a byte-order mark, in lower case, CR only",
         deep("\xEF\xBB\xBF" "begin:vcalendar\r", "begin:x\r", "end:x\r"), {}, "嵌套层数超过16层"},
        // libical joins a line's parts at a cost that grows with the square of its length.
        {"a line at the bound", longLine(kMaxHolidayLineBytes, ""), {springEvent}},
        {"a line one past the bound", longLine(kMaxHolidayLineBytes + 1, ""), {}, "有一行超过64 KiB"},
        {"a megabyte line", longLine(1'000'000, ""), {}, "有一行超过64 KiB"},
        {"a megabyte line in folded parts", longLine(1'000'000, "\r\n "), {}, "有一行超过64 KiB"},
        {"a megabyte line in parts folded with CR and a tab", longLine(1'000'000, "\r\t"), {}, "有一行超过64 KiB"},
        {"a megabyte of short lines", longLine(1'000'000, "\r\nX-A:"), {springEvent}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = readHolidayEvents(c.text);
        std::vector<Event> events;
        if (read) {
            for (const auto& e : *read) events.emplace_back(e.year, e.month, e.day, e.days, e.dayOff);
        }
        EXPECT_EQ(read.error(), c.reason);
        EXPECT_EQ(events, c.events);
    }
}

}  // namespace
}  // namespace tarvo::calendar
