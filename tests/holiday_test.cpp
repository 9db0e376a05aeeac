// The holiday calendar with iCalendar files: the shipped years, the rules over them, the
// working directory's own files, and files that can't be used.
#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

#include "fakes.h"
#include "fangjia.h"
#include "calendar/holiday_file.h"
#include "scratch.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using platform::LocalDateTime;
using testing::FakePlatform;
using testing::ScratchDir;
using testing::ScratchWorkingDir;

const fs::path kShipped = TARVO_SHIPPED_HOLIDAYS;

void write(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

/// A calendar of the given VEVENT bodies.
std::string ics(std::initializer_list<std::string_view> events) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//ZH\r\n";
    for (const auto e : events) text.append("BEGIN:VEVENT\r\nUID:x\r\nDTSTAMP:20260101T000000Z\r\n").append(e).append("END:VEVENT\r\n");
    return text + "END:VCALENDAR\r\n";
}

std::string dateText(const Date& d) {
    return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}

HolidayCalendar shipped() {
    std::vector<std::string> messages;
    auto calendar = loadHolidayCalendar({kShipped}, &messages);
    EXPECT_TRUE(messages.empty()) << messages.front();
    return calendar;
}

// --- the shipped years against the State Council's notices ---

TEST(ShippedHolidays, MatchTheNotices) {
    const auto calendar = shipped();
    struct Range {
        Date first;
        Date last;
    };
    const Range off[] = {
        {{2024, 2, 10}, {2024, 2, 17}}, {{2025, 1, 28}, {2025, 2, 4}}, {{2026, 2, 15}, {2026, 2, 23}},
        {{2026, 10, 1}, {2026, 10, 7}}, {{2026, 5, 1}, {2026, 5, 5}},  {{2022, 10, 1}, {2022, 10, 7}},
    };
    for (const auto& r : off) {
        const auto days = createDate(dateText(r.first), dateText(r.last));
        ASSERT_TRUE(days.ok());
        for (const auto& d : *days) EXPECT_TRUE(calendar.isholiday(d)) << dateText(d);
    }
    const Date working[] = {
        {2024, 2, 4},  {2024, 2, 18}, {2025, 1, 26}, {2025, 2, 8},   {2026, 2, 14},
        {2026, 2, 28}, {2026, 9, 20}, {2026, 10, 10}, {2026, 5, 9},  {2026, 2, 24},  // Tuesday after
        {2025, 2, 5},  {2024, 2, 9},  // the days around a period are not in it
    };
    for (const auto& d : working) EXPECT_FALSE(calendar.isholiday(d)) << dateText(d);
    EXPECT_EQ(calendar.lastDataYear(), 2026);
}

TEST(ShippedHolidays, RulesAndCountdownOverTheYears) {
    const auto calendar = shipped();
    // With data and without: 2022-10-03 is a Monday of the National Day period.
    EXPECT_TRUE(isholiday(Date{2022, 10, 3}, calendar));
    EXPECT_FALSE(isholiday(Date{2022, 10, 3}));
    EXPECT_FALSE(isholiday("2026-02-14", calendar).value());  // Saturday, adjusted working day
    EXPECT_TRUE(isholiday("2026.10.1", calendar).value());
    EXPECT_TRUE(isholiday(Date{2026, 3, 7}, calendar));  // an ordinary Saturday
    // 2021 stays the built-in calendar.
    EXPECT_FALSE(isholiday(Date{2021, 2, 7}, calendar));

    const auto newYear = findNextHoliday({2025, 12, 31, 12, 0, 0, 0}, calendar);
    ASSERT_TRUE(newYear.has_value());
    EXPECT_EQ(nextHolidayLine(calendar.isholiday({2025, 12, 31}), *newYear),
              "今天是工作日 距离下一个节假日2026-01-01还差1天12小时0分0秒 敬请期待！");
    const auto springFestival = findNextHoliday({2026, 2, 14, 12, 0, 0, 0}, calendar);
    ASSERT_TRUE(springFestival.has_value());
    EXPECT_EQ(springFestival->next_day, "2026-02-15");
    EXPECT_EQ(springFestival->sec, 86400 + 12 * 3600);
    // Once a period has begun, the next one counts.
    EXPECT_EQ(findNextHoliday({2026, 2, 15, 0, 0, 0, 0}, calendar)->next_day, "2026-04-04");
    EXPECT_FALSE(findNextHoliday({2026, 10, 1, 0, 0, 0, 0}, calendar).has_value());
    // 2021's holidays count down to 2021's and on to 2022's New Year.
    EXPECT_EQ(findNextHoliday({2021, 10, 5, 12, 0, 0, 0}, calendar)->next_day, "2022-01-01");

    const auto& starts = calendar.fjlst();
    EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
    EXPECT_EQ(starts.front(), "2021-01-01");
    EXPECT_EQ(starts.back(), "2026-10-01");
    // Mid-Autumn Festival and National Day 2023 run on as one break: it starts once.
    EXPECT_NE(std::find(starts.begin(), starts.end(), "2023-09-29"), starts.end());
    EXPECT_EQ(std::find(starts.begin(), starts.end(), "2023-09-30"), starts.end());
    // New Year 2023 begins on 31 December, given in 2022's file: one break over two files.
    EXPECT_NE(std::find(starts.begin(), starts.end(), "2022-12-31"), starts.end());
    EXPECT_EQ(std::find(starts.begin(), starts.end(), "2023-01-01"), starts.end());
}

// --- the screen ---

class HolidayDataScreen : public FakePlatform {
protected:
    ScratchWorkingDir cwd;
    void SetUp() override {
        FakePlatform::SetUp();
        data.holidayFolder = kShipped;
    }
};

TEST_F(HolidayDataScreen, CountsToTheNextHolidayOfTheShippedYears) {
    clock.time = {2025, 12, 31, 12, 0, 0, 0};
    nextholiday();
    EXPECT_EQ(out(),
              "计算中，请等待...\n"
              "今天是工作日 距离下一个节假日2026-01-01还差1天12小时0分0秒 敬请期待！\n"
              "显示10秒后返回主界面\n");
    EXPECT_EQ(pauser.pauses, std::vector<double>{10});
}

TEST_F(HolidayDataScreen, AfterTheLastKnownHolidaySaysHowToAddAYear) {
    clock.time = {2026, 12, 15, 9, 0, 0, 0};
    nextholiday();
    EXPECT_EQ(out(),
              "计算中，请等待...\n"
              "今天是工作日\n"
              "节假日日历只收录到2026年，之后没有可以倒计时的节假日；要加上新一年的安排，请把它的 .ics "
              "日历文件放进当前目录的 holidays 文件夹\n"
              "显示10秒后返回主界面\n");
}

TEST_F(HolidayDataScreen, TheWorkingDirectorysFilesAddYearsAndWinForTheirDates) {
    fs::create_directory("holidays");
    write("holidays/2027.ics", ics({"DTSTART;VALUE=DATE:20270101\r\nDTEND;VALUE=DATE:20270104\r\n"
                                    "SUMMARY:元旦（休）\r\n"}));
    // The user's own correction: 8 October 2026 off, 1 October working.
    write("holidays/fix.ics", ics({"DTSTART;VALUE=DATE:20261008\r\nX-APPLE-SPECIAL-DAY:WORK-HOLIDAY\r\n",
                                   "DTSTART;VALUE=DATE:20261001\r\nSUMMARY:调整(班)\r\n"}));
    clock.time = {2026, 12, 15, 9, 0, 0, 0};
    nextholiday();
    EXPECT_NE(out().find("今天是工作日 距离下一个节假日2027-01-01还差"), std::string::npos) << out();

    std::vector<std::string> messages;
    const auto calendar = loadHolidayCalendar(holidayFolders(), &messages);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(calendar.isholiday({2026, 10, 8}));
    EXPECT_FALSE(calendar.isholiday({2026, 10, 1}));
    EXPECT_TRUE(calendar.isholiday({2026, 10, 2}));  // the rest of the shipped period stands
    EXPECT_EQ(calendar.lastDataYear(), 2027);
}

TEST_F(HolidayDataScreen, WithoutAnyDataEverythingIsAsBefore) {
    data.holidayFolder.clear();
    clock.time = {2022, 10, 3, 9, 0, 0, 0};
    nextholiday();
    EXPECT_EQ(out(),
              "计算中，请等待...\n"
              "今天是工作日\n"
              "内置的节假日日历只收录到2021年国庆节，之后没有可以倒计时的节假日\n"
              "显示10秒后返回主界面\n");
}

// --- merging ---

TEST(HolidayMerge, ADateBothOffAndWorkingIsABadFileNamedAndSkipped) {
    const std::string off = ics({"DTSTART;VALUE=DATE:20270105\r\nX-APPLE-SPECIAL-DAY:WORK-HOLIDAY\r\n"});
    const std::string working = ics({"DTSTART;VALUE=DATE:20270105\r\nX-APPLE-SPECIAL-DAY:ALTERNATE-WORKDAY\r\n"});
    const std::string both = ics({"DTSTART;VALUE=DATE:20270104\r\nDTEND;VALUE=DATE:20270107\r\nSUMMARY:假(休)\r\n",
                                  "DTSTART;VALUE=DATE:20270105\r\nSUMMARY:补(班)\r\n"});
    // Across two files of one folder the second in name order is the one skipped; the same
    // answer given twice is no conflict.
    for (const auto& [first, second, dayOff] :
         {std::tuple{off, working, true}, std::tuple{working, off, false}, std::tuple{off, off, true}}) {
        ScratchDir dir;
        write(dir.path() / "a.ics", first);
        write(dir.path() / "b.ics", second);
        std::vector<std::string> messages;
        EXPECT_EQ(loadHolidayCalendar({dir.path()}, &messages).isholiday({2027, 1, 5}), dayOff);
        if (first == second) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1U);
            EXPECT_NE(messages[0].find("b.ics 无法使用（同一天既是休息日又是工作日：2027-01-05），已跳过"), std::string::npos)
                << messages[0];
        }
    }
    ScratchDir dir;
    write(dir.path() / "both.ics", both);
    std::vector<std::string> messages;
    const auto calendar = loadHolidayCalendar({dir.path()}, &messages);
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_NE(messages[0].find("both.ics 无法使用（同一天既是休息日又是工作日：2027-01-05），已跳过"), std::string::npos);
    EXPECT_FALSE(calendar.isholiday({2027, 1, 4}));  // a Monday: the file was left out whole
}

TEST(HolidayMerge, The2021CalendarIsNeverOverridden) {
    ScratchDir dir;
    write(dir.path() / "2021.ics", ics({"DTSTART;VALUE=DATE:20210211\r\nSUMMARY:春节(班)\r\n",
                                        "DTSTART;VALUE=DATE:20210222\r\nSUMMARY:假(休)\r\n"}));
    std::vector<std::string> messages;
    const auto calendar = loadHolidayCalendar({dir.path()}, &messages);
    EXPECT_TRUE(calendar.isholiday({2021, 2, 11}));
    EXPECT_FALSE(calendar.isholiday({2021, 2, 22}));
    EXPECT_EQ(calendar.fjlst().size(), fjlst.size());
}

TEST(HolidayMerge, ADecemberDateMayComeInTheNextYearsFile) {
    ScratchDir dir;
    write(dir.path() / "2028.ics", ics({"DTSTART;VALUE=DATE:20271231\r\nDTEND;VALUE=DATE:20280102\r\n"
                                        "SUMMARY:元旦(休)\r\n"}));
    std::vector<std::string> messages;
    const auto calendar = loadHolidayCalendar({dir.path()}, &messages);
    EXPECT_TRUE(calendar.isholiday({2027, 12, 31}));
    EXPECT_TRUE(calendar.isholiday({2028, 1, 1}));
    EXPECT_FALSE(calendar.isholiday({2028, 1, 3}));  // DTEND is the day after the last
    EXPECT_EQ(calendar.findNextHoliday({2027, 12, 1, 0, 0, 0, 0})->next_day, "2027-12-31");
}

// --- reading one file ---

TEST(HolidayFile, WhatMarksAnEventAndWhatIsLeftOut) {
    const auto read = readHolidayEvents(
        ics({
            "DTSTART;VALUE=DATE:20270201\r\nDTEND;VALUE=DATE:20270204\r\nSUMMARY:春节(休)\r\n",
            "DTSTART;VALUE=DATE:20270301\r\nSUMMARY:补班（班）\r\n",                     // full-width, one day
            "DTSTART;VALUE=DATE:20270302\r\nDURATION:P2D\r\nSUMMARY:x\r\nX-APPLE-SPECIAL-DAY:WORK-HOLIDAY\r\n",
            "DTSTART;VALUE=DATE:20270401\r\nSUMMARY:上班(班)\r\nX-APPLE-SPECIAL-DAY:WORK-HOLIDAY\r\n",  // property wins
            "DTSTART;VALUE=DATE:20270501\r\nSUMMARY:生日\r\n",                               // neither: left out
            "DTSTART:20270601T090000Z\r\nSUMMARY:会议(休)\r\n",                              // not all-day
            "DTSTART;VALUE=DATE:20270701\r\nSUMMARY:(休) 之后\r\n",                          // not at the end
        }));
    ASSERT_TRUE(read.ok()) << read.error();
    const auto& events = *read;
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ((std::tuple{events[0].month, events[0].day, events[0].days, events[0].dayOff}), std::tuple(2, 1, 3, true));
    EXPECT_EQ((std::tuple{events[1].month, events[1].day, events[1].days, events[1].dayOff}), std::tuple(3, 1, 1, false));
    EXPECT_EQ((std::tuple{events[2].month, events[2].day, events[2].days, events[2].dayOff}), std::tuple(3, 2, 2, true));
    EXPECT_EQ((std::tuple{events[3].month, events[3].day, events[3].days, events[3].dayOff}), std::tuple(4, 1, 1, true));
}

TEST(HolidayFile, EveryKindOfBadFileGetsOneLineAndTheRestIsUsed) {
    ScratchWorkingDir cwd;
    fs::create_directory("holidays");
    const std::string good = ics({"DTSTART;VALUE=DATE:20270101\r\nSUMMARY:元旦(休)\r\n"});
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    std::string many = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
    for (std::size_t i = 0; i <= kMaxHolidayFileEvents; ++i) many += "BEGIN:VEVENT\r\nEND:VEVENT\r\n";
    many += "END:VCALENDAR\r\n";
    const Case cases[] = {
        {"text.ics", "2027-01-05 放假\n", "不是 iCalendar 日历文件"},
        {"empty.ics", "", "不是 iCalendar 日历文件"},
        {"binary.ics", std::string("BEGIN:VCALENDAR\r\n\0\x01\x02", 20), "不是 iCalendar 日历文件"},
        {"cut.ics", good.substr(0, good.size() / 2), "内容不完整，文件可能被截断"},
        {"unclosed.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20270102\r\nSUMMARY:x(休)\r\nEND:VCALENDAR\r\n",
         "内容不完整，文件可能被截断"},
        {"end-first.ics", "END:VCALENDAR\r\n" + good, "不是 iCalendar 日历文件"},
        {"not-calendar.ics", "BEGIN:VCARD\r\nFN:x\r\nEND:VCARD\r\n", "不是 iCalendar 日历文件"},
        {"backwards.ics", ics({"DTSTART;VALUE=DATE:20270110\r\nDTEND;VALUE=DATE:20270105\r\nSUMMARY:x(休)\r\n"}),
         "有结束早于开始的日期"},
        {"same-day.ics", ics({"DTSTART;VALUE=DATE:20270110\r\nDTEND;VALUE=DATE:20270110\r\nSUMMARY:x(休)\r\n"}),
         "有结束早于开始的日期"},
        {"far.ics", ics({"DTSTART;VALUE=DATE:99990101\r\nSUMMARY:x(休)\r\n"}), "有不合理的日期（年份须在1949至2199之间）"},
        {"no-day.ics", ics({"DTSTART;VALUE=DATE:20270230\r\nSUMMARY:x(休)\r\n"}), "有不合理的日期（年份须在1949至2199之间）"},
        {"long.ics", ics({"DTSTART;VALUE=DATE:20270101\r\nDTEND;VALUE=DATE:20280101\r\nSUMMARY:x(休)\r\n"}),
         "有长于31天的假期"},
        {"no-start.ics", ics({"SUMMARY:x(休)\r\n"}), "有节假日事件缺少开始日期"},
        {"many.ics", many, "事件超过2000个"},
        {"big.ics", good + std::string(kMaxHolidayFileBytes, ' '), "文件大于1 MiB"},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
#ifndef _WIN32  // Windows allows no control characters in file names
    all.push_back({"\x1b[31mred.ics", "x", "不是 iCalendar 日历文件"});
#endif
    for (const auto& c : all) write(fs::path("holidays") / c.name, c.text);
    fs::create_directory("holidays/folder.ics");
    write("holidays/zz-good.ics", good);
    write("holidays/notes.txt", "not a calendar, not read");

    std::vector<std::string> messages;
    const auto calendar = loadHolidayCalendar({"holidays"}, &messages);
    EXPECT_TRUE(calendar.isholiday({2027, 1, 1}));
    EXPECT_FALSE(calendar.isholiday({2027, 1, 5}));
    for (const auto& c : all) {
        const std::string shown = c.name[0] == '\x1b' ? "\u241b[31mred.ics" : c.name;
        const std::string line = "节假日文件 " + (fs::path("holidays") / shown).string() + " 无法使用（" + c.reason + "），已跳过";
        EXPECT_EQ(std::count(messages.begin(), messages.end(), line), 1) << line;
    }
    const std::string folderLine = "节假日文件 " + (fs::path("holidays") / "folder.ics").string() + " 无法使用（不是普通文件），已跳过";
    EXPECT_EQ(std::count(messages.begin(), messages.end(), folderLine), 1);
    EXPECT_EQ(messages.size(), all.size() + 1);
}

}  // namespace
}  // namespace tarvo
