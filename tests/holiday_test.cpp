// The holiday calendar and the next-holiday screen: the built-in 2021, the shipped years, the
// years worked out from the regulation, the working directory's own files, and files that can't
// be used.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <tuple>

#include "fakes.h"
#include "fangjia.h"
#include "calendar/calendar_index.h"
#include "calendar/holiday_file.h"
#include "scratch.h"

namespace tarvo::calendar {
namespace {

namespace fs = std::filesystem;
using platform::LocalDateTime;
using testing::FakePlatform;
using testing::ScratchDir;
using testing::ScratchWorkingDir;

const fs::path kShipped = TARVO_SHIPPED_HOLIDAYS;

// Binary mode keeps the CRLF line ends as given on every platform. The stream closes on return, so
// a loader called next sees the whole text.
void write(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

/// A calendar of the given VEVENT bodies.
std::string ics(std::initializer_list<std::string_view> events) {
    // A body must end with its own CRLF, because END:VEVENT is appended directly behind it. The
    // UID is the same for all events.
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//ZH\r\n";
    for (const auto e : events) text.append("BEGIN:VEVENT\r\nUID:x\r\nDTSTAMP:20260101T000000Z\r\n").append(e).append("END:VEVENT\r\n");
    return text + "END:VCALENDAR\r\n";
}

/// A day and whether the calendar calls it a day off.
struct DayCase {
    Date date;
    bool dayOff;
};

/// The shipped calendars and festival table, as the installed program reads them.
HolidayCalendar shipped() {
    auto loaded = loadHolidayCalendar({{kShipped}, kShipped / kFestivalTableName});
    EXPECT_TRUE(loaded.messages.empty()) << loaded.messages.front();
    return std::move(loaded.calendar);
}

/// The calendar files of one folder, without the festival table.
LoadedCalendar filesOnly(const fs::path& folder) { return loadHolidayCalendar({{folder}, {}}); }

std::vector<FestivalDates> shippedFestivals() {
    std::ifstream in(kShipped / kFestivalTableName, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto table = readFestivalTable(text);
    EXPECT_TRUE(table.ok()) << table.error();
    return table.ok() ? *table : std::vector<FestivalDates>{};
}

const FestivalDates& festivalsOf(const std::vector<FestivalDates>& table, int year) {
    const auto at = std::find_if(table.begin(), table.end(), [&](const FestivalDates& f) { return f.year == year; });
    EXPECT_NE(at, table.end()) << year;
    return *at;
}

// --- the built-in 2021 calendar ---

TEST(HolidayCalendar, CreateDateListsEveryDayBothEndsIncluded) {
    auto days = createDate("2021.2.11", "2021.2.17");
    ASSERT_TRUE(days.ok());
    ASSERT_EQ(days->size(), 7u);
    EXPECT_EQ(days->front(), (Date{2021, 2, 11}));
    EXPECT_EQ(days->back(), (Date{2021, 2, 17}));
    days = createDate("2021.1.1", "");
    ASSERT_TRUE(days.ok());
    EXPECT_EQ(*days, std::vector<Date>{(Date{2021, 1, 1})});
    days = createDate("2020.12.30", "2021.1.02");  // over a year end
    ASSERT_TRUE(days.ok());
    EXPECT_EQ(days->size(), 4u);
    days = createDate("2021.10.09", "2021-10-09");
    ASSERT_TRUE(days.ok());
    EXPECT_EQ(days->size(), 1u);

    days = createDate("2021.2.17", "2021.2.11");
    EXPECT_FALSE(days.ok());
    EXPECT_EQ(days.error(), "timestr2 should be greater than timestr1");
    for (const char* bad : {"2021.2.30", "2021/2/11", "2021.2", "2021.2.11.1", "２０２１.2.11", " 2021.2.11", ""}) {
        EXPECT_FALSE(createDate(bad, "2021.12.31").ok()) << bad;
    }
}

TEST(HolidayCalendar, DayOffRulesInOrder) {
    const DayCase cases[] = {
        {{2021, 2, 7}, false},   // Sunday, adjusted working day
        {{2021, 2, 11}, true},   // Thursday, holiday period
        {{2021, 2, 17}, true},   // last day of the period
        {{2021, 2, 18}, false},  // Thursday after it
        {{2021, 2, 20}, false},  // Saturday, adjusted working day
        {{2021, 2, 22}, false},  // Monday
        {{2021, 2, 27}, true},   // Saturday
        {{2021, 4, 25}, true},   // Sunday, not an adjusted working day
        {{2021, 1, 1}, true},    // New Year
        {{2021, 1, 2}, true},    // Saturday only
        {{2021, 1, 3}, true},    // Sunday only
        {{2021, 1, 4}, false},   // Monday
        {{2021, 10, 7}, true},   // National Day period
        {{2021, 10, 9}, false},  // Saturday, adjusted working day
        {{2022, 10, 1}, true},   // Saturday: the calendar does not repeat
        {{2022, 10, 3}, false},  // Monday
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HolidayCalendar::builtIn().isholiday(c.date), c.dayOff) << c.date.year << "-" << c.date.month << "-" << c.date.day;
    }
    testing::FakeClock clock;  // Wednesday 10 February 2021
    EXPECT_EQ(isholiday(clock, "2021.2.7"), false);
    EXPECT_EQ(isholiday(clock, "2021.10.09"), false);
    EXPECT_EQ(isholiday(clock, "2021.2.11"), true);
    EXPECT_EQ(isholiday(clock, "2021.2.30"), std::nullopt);
    EXPECT_EQ(isholiday(clock), false);
    clock.time = {2021, 2, 11, 0, 0, 0, 0};
    EXPECT_EQ(isholiday(clock), true);
}

TEST(HolidayCalendar, NextHolidayCountsToTheEndOfItsFirstDay) {
    struct Case {
        LocalDateTime now;
        const char* next;  // nullptr: none ahead
        long long sec;
    };
    const Case cases[] = {
        {{2021, 2, 10, 12, 0, 0, 0}, "2021-02-11", 129600},
        {{2021, 2, 10, 12, 0, 0, 999'999'999}, "2021-02-11", 129600},  // fraction dropped, not rounded
        {{2021, 2, 10, 23, 59, 59, 500'000'000}, "2021-02-11", 86401},
        {{2021, 2, 11, 0, 0, 0, 0}, "2021-04-03", 0},  // the day has begun at its first instant
        {{2021, 2, 11, 0, 0, 1, 0}, "2021-04-03", 0},
        {{2020, 12, 31, 23, 59, 59, 0}, "2021-01-01", 86401},
        {{2021, 9, 30, 23, 59, 59, 0}, "2021-10-01", 86401},
        {{2021, 10, 1, 0, 0, 0, 0}, nullptr, 0},
        {{2022, 1, 1, 0, 0, 0, 0}, nullptr, 0},
    };
    for (const auto& c : cases) {
        const auto next = HolidayCalendar::builtIn().findNextHoliday(c.now);
        if (!c.next) {
            EXPECT_FALSE(next.has_value()) << c.now.year << "-" << c.now.month << "-" << c.now.day;
            continue;
        }
        ASSERT_TRUE(next.has_value()) << c.next;
        EXPECT_EQ(next->next_day, c.next);
        if (c.sec) {
            EXPECT_EQ(next->sec, c.sec) << c.next;
        }
    }
    // 11 February 00:00:01 to 3 April 23:59:59, both ends counted.
    EXPECT_EQ(HolidayCalendar::builtIn().findNextHoliday({2021, 2, 11, 0, 0, 1, 0})->sec, 51LL * 86400 + 86399);
    EXPECT_EQ(nextHolidayLine(true, NextHoliday{"2021-04-03", 3 * 86400 + 4 * 3600 + 5 * 60 + 6, {}}),
              "今天是休息日 距离下一个节假日2021-04-03还差3天4小时5分6秒 敬请期待！");
}

class HolidayScreen : public FakePlatform {};

TEST_F(HolidayScreen, TellsTheDayAndTheCountThenWaitsTenSeconds) {
    clock.time = {2021, 2, 10, 12, 0, 0, 0};
    nextholiday();
    EXPECT_EQ(out(),
              "计算中，请等待...\n"
              "今天是工作日 距离下一个节假日2021-02-11还差1天12小时0分0秒 敬请期待！\n"
              "显示10秒后返回主界面\n");
    EXPECT_EQ(pauser.pauses, std::vector<double>{10});
}

TEST_F(HolidayScreen, AfterTheLastHolidaySaysTheCalendarHasNoMore) {
    // A Saturday that was an adjusted working day, and without any calendar data a Monday of
    // 2022's National Day break: the built-in calendar alone, as it always was.
    for (const LocalDateTime time : {LocalDateTime{2021, 10, 9, 9, 0, 0, 0}, LocalDateTime{2022, 10, 3, 9, 0, 0, 0}}) {
        console.output.clear();
        pauser.pauses.clear();
        clock.time = time;
        nextholiday();
        EXPECT_EQ(out(),
                  "计算中，请等待...\n"
                  "今天是工作日\n"
                  "内置的节假日日历只收录到2021年国庆节，之后没有可以倒计时的节假日\n"
                  "显示10秒后返回主界面\n");
        EXPECT_EQ(pauser.pauses, std::vector<double>{10});
    }

    console.output.clear();
    clock.time = {2021, 10, 1, 0, 0, 0, 0};
    nextholiday();
    EXPECT_NE(out().find("今天是休息日\n"), std::string::npos) << out();
    EXPECT_EQ(out().find("距离下一个节假日"), std::string::npos) << out();
}

// --- the shipped years against the State Council's notices ---

TEST(ShippedHolidays, MatchTheNotices) {
    const auto calendar = shipped();
    const HolidayPeriod off[] = {
        {{2024, 2, 10}, {2024, 2, 17}}, {{2025, 1, 28}, {2025, 2, 4}}, {{2026, 2, 15}, {2026, 2, 23}},
        {{2026, 10, 1}, {2026, 10, 7}}, {{2026, 5, 1}, {2026, 5, 5}},  {{2022, 10, 1}, {2022, 10, 7}},
        {{2027, 1, 1}, {2027, 1, 3}},   {{2027, 2, 5}, {2027, 2, 13}}, {{2027, 4, 3}, {2027, 4, 5}},
        {{2027, 5, 1}, {2027, 5, 5}},   {{2027, 6, 9}, {2027, 6, 9}},  {{2027, 9, 15}, {2027, 9, 15}},
        {{2027, 10, 1}, {2027, 10, 7}},
    };
    for (const auto& r : off) {
        for (Date d = r.first; !(r.last < d); d = addDays(d, 1)) EXPECT_TRUE(calendar.isholiday(d)) << isoText(d);
    }
    const Date working[] = {
        {2024, 2, 4},  {2024, 2, 18}, {2025, 1, 26}, {2025, 2, 8},   {2026, 2, 14},
        {2026, 2, 28}, {2026, 9, 20}, {2026, 10, 10}, {2026, 5, 9},  {2026, 2, 24},  // Tuesday after
        {2025, 2, 5},  {2024, 2, 9},  // the days around a period are not in it
        {2027, 1, 31}, {2027, 2, 14}, {2027, 5, 8}, {2027, 9, 26}, {2027, 10, 9},  // 2027's adjusted days
        {2027, 10, 8}, {2027, 2, 4},  {2027, 6, 10},
    };
    for (const auto& d : working) EXPECT_FALSE(calendar.isholiday(d)) << isoText(d);
}

TEST(ShippedHolidays, TheRegulationsDaysOffAreDaysOffInEveryPublishedYear) {
    const auto table = shippedFestivals();
    const auto published = [] {  // the files alone: no day worked out
        auto loaded = filesOnly(kShipped);
        EXPECT_TRUE(loaded.messages.empty());
        return std::move(loaded.calendar);
    }();
    for (int year : {2025, 2026, 2027}) {
        const auto days = statutoryDaysOff(festivalsOf(table, year));
        EXPECT_GE(days.size(), 13U) << year;
        for (const auto& d : days) {
            EXPECT_TRUE(published.isholiday(d.date)) << isoText(d.date) << " " << d.holiday;
        }
    }
}

TEST(ShippedHolidays, RulesAndCountdownOverTheYears) {
    const auto calendar = shipped();
    // With data and without: 2022-10-03 is a Monday of the National Day period.
    EXPECT_TRUE(calendar.isholiday({2022, 10, 3}));
    EXPECT_FALSE(HolidayCalendar::builtIn().isholiday({2022, 10, 3}));
    testing::FakeClock clock;
    EXPECT_FALSE(isholiday(clock, "2026-02-14", calendar).value());  // Saturday, adjusted working day
    EXPECT_TRUE(isholiday(clock, "2026.10.1", calendar).value());
    EXPECT_TRUE(calendar.isholiday({2026, 3, 7}));  // an ordinary Saturday
    // With the data, 2021 is the published year: 25 April was a working Sunday, which the
    // built-in table lacks.
    EXPECT_FALSE(calendar.isholiday({2021, 2, 7}));
    EXPECT_FALSE(calendar.isholiday({2021, 4, 25}));
    EXPECT_TRUE(HolidayCalendar::builtIn().isholiday({2021, 4, 25}));
    const auto qingming2021 = calendar.findNextHoliday({2021, 3, 1, 0, 0, 0, 0});
    ASSERT_TRUE(qingming2021.has_value());
    EXPECT_EQ(qingming2021->holiday.name, "清明节");
    EXPECT_FALSE(qingming2021->holiday.builtIn);

    const auto springFestival = calendar.findNextHoliday({2026, 2, 14, 12, 0, 0, 0});
    ASSERT_TRUE(springFestival.has_value());
    EXPECT_EQ(springFestival->next_day, "2026-02-15");
    EXPECT_EQ(springFestival->sec, 86400 + 12 * 3600);
    // Once a period has begun, the next one counts.
    EXPECT_EQ(calendar.findNextHoliday({2026, 2, 15, 0, 0, 0, 0})->next_day, "2026-04-04");
    // 2021's holidays count down to 2021's and on to 2022's New Year.
    EXPECT_EQ(calendar.findNextHoliday({2021, 10, 5, 12, 0, 0, 0})->next_day, "2022-01-01");

    std::vector<Date> starts;
    for (const auto& b : calendar.breaks()) starts.push_back(b.first);
    const auto has = [&](Date d) { return std::find(starts.begin(), starts.end(), d) != starts.end(); };
    EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
    EXPECT_EQ(starts.front(), (Date{2004, 1, 1}));  // the first published year shipped
    // Mid-Autumn Festival and National Day 2023 run on as one break: it starts once.
    EXPECT_TRUE(has({2023, 9, 29}));
    EXPECT_FALSE(has({2023, 9, 30}));
    // New Year 2023 begins on 31 December, given in 2022's file: one break over two files.
    EXPECT_TRUE(has({2022, 12, 31}));
    EXPECT_FALSE(has({2023, 1, 1}));
}

// --- the years worked out from the regulation ---

TEST(StatutoryDays, TheRegulationsDaysAndTheirMakeUpDays) {
    const auto table = shippedFestivals();
    struct Case {
        int year;
        std::vector<Date> off;  // every day off the regulation gives, in order
    };
    const Case cases[] = {
        // Spring Festival's Eve Friday 5 February, 1st lunar day Saturday: made up on 9 and 10 February;
        // Labour Day on a weekend: made up on Monday 3 and Tuesday 4 May.
        {2027,
         {{2027, 1, 1}, {2027, 2, 5}, {2027, 2, 6}, {2027, 2, 7}, {2027, 2, 8}, {2027, 2, 9}, {2027, 2, 10},
          {2027, 4, 5}, {2027, 5, 1}, {2027, 5, 2}, {2027, 5, 3}, {2027, 5, 4}, {2027, 6, 9}, {2027, 9, 15},
          {2027, 10, 1}, {2027, 10, 2}, {2027, 10, 3}, {2027, 10, 4}, {2027, 10, 5}}},
        // New Year on a Saturday, Dragon Boat on a Sunday; Mid-Autumn on 3 October keeps its own day.
        {2028,
         {{2028, 1, 1}, {2028, 1, 3}, {2028, 1, 25}, {2028, 1, 26}, {2028, 1, 27}, {2028, 1, 28}, {2028, 4, 4},
          {2028, 5, 1}, {2028, 5, 2}, {2028, 5, 28}, {2028, 5, 29}, {2028, 10, 1}, {2028, 10, 2}, {2028, 10, 3},
          {2028, 10, 4}, {2028, 10, 5}}},
        // Mid-Autumn on Wednesday 1 October: four statutory days in three, one made up after them.
        {2031, {}},
    };
    for (const auto& c : cases) {
        std::vector<Date> off;
        for (const auto& d : statutoryDaysOff(festivalsOf(table, c.year))) off.push_back(d.date);
        if (!c.off.empty()) {
            EXPECT_EQ(off, c.off) << c.year;
        }
    }
    const auto off2031 = statutoryDaysOff(festivalsOf(table, 2031));
    std::vector<Date> october;
    for (const auto& d : off2031) {
        if (d.date.month == 10) october.push_back(d.date);
    }
    EXPECT_EQ(october, (std::vector<Date>{{2031, 10, 1}, {2031, 10, 2}, {2031, 10, 3}, {2031, 10, 6}}));
}

TEST(StatutoryDays, EveryYearOfTheTableHasItsThirteenDaysAndNoneTwice) {
    for (const auto& year : shippedFestivals()) {
        const auto off = statutoryDaysOff(year);
        std::set<Date> distinct;
        int makeUp = 0;
        for (const auto& d : off) {
            distinct.insert(d.date);
            EXPECT_EQ(d.date.year, year.year);
        }
        // Thirteen statutory days in all; each on a weekend or shared is made up on a working day.
        for (const auto& d : off) makeUp += isWeekend(d.date) ? 1 : 0;
        EXPECT_EQ(distinct.size(), off.size()) << year.year;
        EXPECT_EQ(off.size() - static_cast<std::size_t>(makeUp), 13U) << year.year;
    }
}

TEST(FestivalTable, ReadsRisingYearsAndNamesTheFirstBadLine) {
    const std::string good = "# a comment\n2027\t2027-02-06\t2027-04-05\t2027-06-09\t2027-09-15\r\n"
                             "\n2028\t2028-01-26\t2028-04-04\t2028-05-28\t2028-10-03\n";
    const auto table = readFestivalTable(good);
    ASSERT_TRUE(table.ok()) << table.error();
    ASSERT_EQ(table->size(), 2U);
    EXPECT_EQ((*table)[1].midAutumn, (Date{2028, 10, 3}));
    const char* bad[] = {
        "2027\t2027-02-06\t2027-04-05\t2027-06-09\n",                  // a column missing
        "2027\t2027-02-06\t2027-04-05\t2027-06-09\t2027-09-15\tx\n",  // one too many
        "2027\t2027-02-30\t2027-04-05\t2027-06-09\t2027-09-15\n",     // no such day
        "2027\t2028-02-06\t2027-04-05\t2027-06-09\t2027-09-15\n",     // another year
        "2027\t2027-04-05\t2027-02-06\t2027-06-09\t2027-09-15\n",     // columns swapped
        "2027\t2027.2.6\t2027-04-05\t2027-06-09\t2027-09-15\n",       // not ISO
        "2024\t2024-02-10\t2024-04-04\t2024-06-10\t2024-09-17\n",     // before the regulation
        "2028\t2028-01-26\t2028-04-04\t2028-05-28\t2028-10-03\n2027\t2027-02-06\t2027-04-05\t2027-06-09\t2027-09-15\n",
        "",
    };
    for (const char* text : bad) EXPECT_FALSE(readFestivalTable(text).ok()) << text;
    EXPECT_EQ(readFestivalTable("# x\n2027\t2027-02-06\n").error(), "第2行不是按年份顺序排列的节日日期");
}

TEST(WorkedOutYears, DaysOffAndBreaksOfAYearWithoutItsNotice) {
    const auto calendar = shipped();
    const DayCase cases[] = {
        {{2028, 1, 25}, true},   // the lunar New Year's Eve
        {{2028, 1, 24}, false},  // Monday before it
        {{2028, 5, 2}, true},    // Labour Day's second day
        {{2028, 5, 29}, true},   // makes up Dragon Boat, Sunday 28 May
        {{2028, 5, 30}, false},
        {{2028, 4, 5}, false},   // Qingming is 4 April
        {{2028, 1, 3}, true},    // makes up New Year's Day, a Saturday
        {{2028, 10, 5}, true},   // Mid-Autumn and National Day share 3 October: one more day
        {{2028, 10, 6}, false},
        {{2028, 3, 4}, true},    // an ordinary Saturday
        {{2100, 1, 1}, true},
        {{2101, 1, 3}, false},   // past the table: weekends only (a Monday)
    };
    for (const auto& c : cases) EXPECT_EQ(calendar.isholiday(c.date), c.dayOff) << isoText(c.date);

    const auto dragonBoat = calendar.findNextHoliday({2028, 5, 20, 0, 0, 0, 0});
    ASSERT_TRUE(dragonBoat.has_value());
    // The notices count the weekend that joins a holiday into its break.
    EXPECT_EQ(dragonBoat->holiday.first, (Date{2028, 5, 27}));
    EXPECT_EQ(dragonBoat->holiday.last, (Date{2028, 5, 29}));
    EXPECT_EQ(dragonBoat->holiday.name, "端午节");
    EXPECT_TRUE(dragonBoat->holiday.workedOut);
    EXPECT_TRUE(dragonBoat->holiday.workdays.empty());
    const auto october = calendar.findNextHoliday({2028, 9, 20, 0, 0, 0, 0});
    EXPECT_EQ(october->holiday.name, "国庆节、中秋节");
    EXPECT_EQ(october->holiday.first, (Date{2028, 9, 30}));
    EXPECT_EQ(october->holiday.last, (Date{2028, 10, 5}));
    EXPECT_FALSE(calendar.findNextHoliday({2100, 10, 1, 0, 0, 0, 0}).has_value());
    EXPECT_EQ(calendar.lastYear(), 2100);
}

TEST(WorkedOutYears, APublishedYearTakesNoneAndTheGapsAreWorkedOut) {
    ScratchWorkingDir cwd;
    fs::create_directory("holidays");
    // A notice for 2029 published by the user, with 30 and 31 December 2028 in it and every
    // statutory day of 2029 (a break of 1 to 8 October holds National Day's and Mid-Autumn's);
    // 2028 stays worked out.
    std::string events;
    for (const char* e : {"20281230\r\nDTEND;VALUE=DATE:20290102", "20290210\r\nDTEND;VALUE=DATE:20290218",
                          "20290404\r\nDTEND;VALUE=DATE:20290407", "20290501\r\nDTEND;VALUE=DATE:20290506",
                          "20290616\r\nDTEND;VALUE=DATE:20290619", "20290922\r\nDTEND;VALUE=DATE:20290925",
                          "20291001\r\nDTEND;VALUE=DATE:20291009"}) {
        events += std::string("BEGIN:VEVENT\r\nUID:x\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:") + e +
                  "\r\nSUMMARY:假(休)\r\nEND:VEVENT\r\n";
    }
    write("holidays/2029.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//ZH\r\n" + events + "END:VCALENDAR\r\n");
    const auto loaded = loadHolidayCalendar({{"holidays", kShipped}, kShipped / kFestivalTableName});
    EXPECT_TRUE(loaded.messages.empty()) << loaded.messages.front();
    const auto& calendar = loaded.calendar;
    EXPECT_EQ(calendar.sourceOf(2029), HolidayCalendar::YearSource::Published);
    EXPECT_TRUE(calendar.isholiday({2028, 5, 29}));   // 2028 worked out
    EXPECT_TRUE(calendar.isholiday({2029, 2, 17}));   // 2029 as published
    EXPECT_FALSE(calendar.isholiday({2029, 10, 9}));  // and nothing else of it worked out (a Tuesday)
    EXPECT_TRUE(calendar.isholiday({2030, 5, 1}));    // 2030 worked out again
    EXPECT_TRUE(calendar.isholiday({2028, 12, 29}) == false);
    const auto newYear = calendar.findNextHoliday({2028, 12, 1, 0, 0, 0, 0});
    EXPECT_EQ(newYear->next_day, "2028-12-30");
    EXPECT_FALSE(newYear->holiday.workedOut);
}

TEST(WorkedOutYears, APartialFileAddsItsDaysToTheWorkedOutYearAndIsNamed) {
    ScratchWorkingDir cwd;
    fs::create_directory("holidays");
    // Only New Year's Day of 2028, and a working Saturday the user knows of.
    write("holidays/2028.ics", ics({"DTSTART;VALUE=DATE:20280101\r\nSUMMARY:元旦(休)\r\n",
                                    "DTSTART;VALUE=DATE:20280108\r\nSUMMARY:元旦(班)\r\n"}));
    const auto loaded = loadHolidayCalendar({{"holidays", kShipped}, kShipped / kFestivalTableName});
    ASSERT_EQ(loaded.messages.size(), 1U);
    EXPECT_NE(loaded.messages[0].find("2028.ics 只有2028年的部分安排"), std::string::npos) << loaded.messages[0];
    const auto& calendar = loaded.calendar;
    EXPECT_EQ(calendar.sourceOf(2028), HolidayCalendar::YearSource::WorkedOut);
    EXPECT_TRUE(calendar.isholiday({2028, 10, 2}));   // National Day, worked out
    EXPECT_TRUE(calendar.isholiday({2028, 1, 1}));
    EXPECT_FALSE(calendar.isholiday({2028, 1, 8}));   // the file's working Saturday
    // Beside a file that publishes the year whole, a partial one is said nothing of.
    write("holidays/2027.ics", ics({"DTSTART;VALUE=DATE:20270104\r\nSUMMARY:元旦(休)\r\n"}));
    const auto both = loadHolidayCalendar({{"holidays", kShipped}, kShipped / kFestivalTableName});
    ASSERT_EQ(both.messages.size(), 1U);
    EXPECT_TRUE(both.calendar.isholiday({2027, 1, 4}));
    EXPECT_EQ(both.calendar.sourceOf(2027), HolidayCalendar::YearSource::Published);
    // A file whose days split evenly between two years is the later year's.
    fs::remove_all("holidays");
    fs::create_directory("holidays");
    write("holidays/tie.ics", ics({"DTSTART;VALUE=DATE:20401231\r\nDTEND;VALUE=DATE:20410102\r\nSUMMARY:元旦(休)\r\n"}));
    const auto tie = loadHolidayCalendar({{"holidays", kShipped}, kShipped / kFestivalTableName});
    ASSERT_EQ(tie.messages.size(), 1U);
    EXPECT_NE(tie.messages[0].find("tie.ics 只有2041年的部分安排"), std::string::npos) << tie.messages[0];
}

// --- the screen ---

class HolidayDataScreen : public FakePlatform {
protected:
    // The calendar also reads a "holidays" folder in the current directory, so these tests need a
    // directory of their own. As a member it is constructed before SetUp runs.
    ScratchWorkingDir cwd;
    void SetUp() override {
        FakePlatform::SetUp();
        // Set after the base class's SetUp, so nothing done there can replace it. A test may still
        // change it before it calls nextholiday().
        data.holidayFolder = kShipped;
    }
};

TEST_F(HolidayDataScreen, NamesTheNextBreakAndSaysWhenItIsWorkedOut) {
    struct Case {
        LocalDateTime now;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{2026, 12, 31, 12, 0, 0, 0},
         {"今天是工作日 距离下一个节假日2027-01-01还差1天12小时0分0秒 敬请期待！",
          "下一个节假日：元旦，2027-01-01至2027-01-03放假，共3天"}},
        {{2027, 1, 20, 0, 0, 0, 0},
         {"今天是工作日 距离下一个节假日2027-02-05还差17天0小时0分0秒 敬请期待！",
          "下一个节假日：春节，2027-02-05至2027-02-13放假，共9天；2027-01-31、2027-02-14上班"}},
        {{2027, 6, 1, 8, 0, 0, 0},
         {"今天是工作日 距离下一个节假日2027-06-09还差8天16小时0分0秒 敬请期待！"}},
        {{2027, 12, 31, 12, 0, 0, 0},
         {"今天是工作日 距离下一个节假日2028-01-01还差1天12小时0分0秒 敬请期待！",
          "下一个节假日：元旦，2028-01-01至2028-01-03放假，共3天",
          "2028年的放假安排尚未发布，以上按法定节假日推算，调休以国务院办公厅的通知为准；新安排发布后，把它的 .ics "
          "文件放进当前目录的 holidays 文件夹即可"}},
        {{2028, 1, 1, 9, 0, 0, 0},
         {"今天是休息日 距离下一个节假日2028-01-25还差24天15小时0分0秒 敬请期待！",
          "下一个节假日：春节，2028-01-25至2028-01-30放假，共6天",
          "2028年的放假安排尚未发布，以上按法定节假日推算，调休以国务院办公厅的通知为准；新安排发布后，把它的 .ics "
          "文件放进当前目录的 holidays 文件夹即可"}},
        {{2100, 12, 15, 9, 0, 0, 0},
         {"今天是工作日",
          "节假日日历只收录到2100年，之后没有可以倒计时的节假日；要加上新一年的安排，请把它的 .ics 日历文件放进当前目录的 "
          "holidays 文件夹"}},
    };
    for (const auto& c : cases) {
        auto lines = holidayLines(shipped(), c.now);
        // Dragon Boat 2027 is one day: the line says so without a range.
        if (c.lines.size() == 1) {
            ASSERT_EQ(lines.size(), 2U);
            EXPECT_EQ(lines[1], "下一个节假日：端午节，2027-06-09放假，共1天");
            lines.pop_back();
        }
        EXPECT_EQ(lines, c.lines) << isoText(dateOf(c.now));
    }
}

TEST_F(HolidayDataScreen, ShowsTheLinesThenWaitsTenSeconds) {
    clock.time = {2026, 12, 31, 12, 0, 0, 0};
    nextholiday();
    EXPECT_EQ(out(),
              "计算中，请等待...\n"
              "今天是工作日 距离下一个节假日2027-01-01还差1天12小时0分0秒 敬请期待！\n"
              "下一个节假日：元旦，2027-01-01至2027-01-03放假，共3天\n"
              "显示10秒后返回主界面\n");
    EXPECT_EQ(pauser.pauses, std::vector<double>{10});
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

    const auto loaded = loadHolidayCalendar(holidayFolders(kShipped));
    EXPECT_TRUE(loaded.messages.empty());
    const auto& calendar = loaded.calendar;
    EXPECT_TRUE(calendar.isholiday({2026, 10, 8}));
    EXPECT_FALSE(calendar.isholiday({2026, 10, 1}));
    EXPECT_TRUE(calendar.isholiday({2026, 10, 2}));  // the rest of the shipped period stands
}

TEST_F(HolidayDataScreen, WithoutTheTableTheFilesYearsAreAllThereIs) {
    ScratchDir copy;
    for (const auto& entry : fs::directory_iterator(kShipped)) {
        if (entry.path().extension() == ".ics") fs::copy_file(entry.path(), copy.path() / entry.path().filename());
    }
    data.holidayFolder = copy.path();
    clock.time = {2027, 12, 15, 9, 0, 0, 0};
    nextholiday();
    EXPECT_NE(out().find("\n节假日日历只收录到2027年，之后没有可以倒计时的节假日"), std::string::npos) << out();
    // A table that can't be used is named, and the files still count.
    write(copy.path() / kFestivalTableName, "2027\tx\n");
    console.output.clear();
    clock.time = {2027, 9, 1, 9, 0, 0, 0};
    nextholiday();
    EXPECT_NE(out().find("节日日期表 " + (copy.path() / kFestivalTableName).string() +
                         " 无法使用（第1行不是按年份顺序排列的节日日期），以后年份的节假日无法推算\n"),
              std::string::npos)
        << out();
    EXPECT_NE(out().find("距离下一个节假日2027-09-15"), std::string::npos) << out();
}

// --- the folders ---

TEST(HolidayFolders, TheFirstFilesInNameOrderAreReadAndAFileForAFolderIsNamed) {
    ScratchWorkingDir cwd;
    fs::create_directory("holidays");
    write("holidays/2027.ics", ics({"DTSTART;VALUE=DATE:20270104\r\nSUMMARY:假(休)\r\n"}));
    for (int i = 0; i < 80; ++i) write("holidays/junk" + std::to_string(100 + i) + ".ics", "junk");
    auto loaded = filesOnly("holidays");
    EXPECT_TRUE(loaded.calendar.isholiday({2027, 1, 4}));
    // 2027.ics and the first 63 junk files, by name; the rest is not opened.
    EXPECT_EQ(loaded.messages.size(), 64U);
    EXPECT_EQ(loaded.messages.front(), "节假日文件夹 holidays 中的日历文件多于64个，只读取了其中64个");
    EXPECT_NE(loaded.messages.back().find("junk162.ics"), std::string::npos) << loaded.messages.back();

    fs::remove_all("holidays");
    write("holidays", "a file, not a folder");
    loaded = filesOnly("holidays");
    EXPECT_EQ(loaded.messages, std::vector<std::string>{"节假日文件夹 holidays 不是文件夹，已跳过"});
}

TEST(HolidayFolders, TheCapOnDaysCountsEveryFileOfEveryFolder) {
    ScratchWorkingDir cwd;
    // Runs of days off, 25 days an event, from `first` on.
    const auto run = [](Date first, int days) {
        std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//ZH\r\n";
        for (int at = 0; at < days; at += 25) {
            const Date from = addDays(first, at);
            const Date to = addDays(first, std::min(at + 25, days));
            const auto compact = [](const Date& d) {
                auto t = isoText(d);
                std::erase(t, '-');
                return t;
            };
            text += "BEGIN:VEVENT\r\nUID:x\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:" + compact(from) +
                    "\r\nDTEND;VALUE=DATE:" + compact(to) + "\r\nSUMMARY:假(休)\r\nEND:VEVENT\r\n";
        }
        return text + "END:VCALENDAR\r\n";
    };
    static_assert(kMaxHolidayDataDays == 20000);
    fs::create_directory("a");
    fs::create_directory("b");
    write("a/first.ics", run({1950, 1, 1}, 10000));
    write("b/second.ics", run({2100, 1, 1}, 10000));   // the cap reached, not passed
    write("b/third.ics", run({2199, 12, 30}, 1));       // one day past it
    const auto loaded = loadHolidayCalendar({{"a", "b"}, {}});
    EXPECT_EQ(loaded.messages, std::vector<std::string>{"节假日文件 " + (fs::path("b") / "third.ics").string() +
                                                        " 无法使用（节假日数据总量超过上限），已跳过"});
    EXPECT_TRUE(loaded.calendar.isholiday({1950, 1, 4}));  // a Wednesday
    EXPECT_TRUE(loaded.calendar.isholiday({2100, 1, 5}));  // a Tuesday
    EXPECT_FALSE(loaded.calendar.isholiday({2199, 12, 30}));  // a Monday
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
        const auto [calendar, messages] = filesOnly(dir.path());
        EXPECT_EQ(calendar.isholiday({2027, 1, 5}), dayOff);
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
    const auto [calendar, messages] = filesOnly(dir.path());
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_NE(messages[0].find("both.ics 无法使用（同一天既是休息日又是工作日：2027-01-05），已跳过"), std::string::npos);
    EXPECT_FALSE(calendar.isholiday({2027, 1, 4}));  // a Monday: the file was left out whole
}

TEST(HolidayMerge, The2021TableStandsUntilAFilePublishesTheYear) {
    ScratchDir dir;
    // 31 December 2021 in next year's file publishes no 2021: the built-in year stands, whole.
    write(dir.path() / "2022.ics", ics({"DTSTART;VALUE=DATE:20211231\r\nSUMMARY:元旦(班)\r\n",
                                        "DTSTART;VALUE=DATE:20220101\r\nDTEND;VALUE=DATE:20220104\r\nSUMMARY:元旦(休)\r\n"}));
    const auto before = filesOnly(dir.path()).calendar;
    EXPECT_TRUE(before.isholiday({2021, 2, 11}));
    EXPECT_FALSE(before.isholiday({2021, 12, 31}));  // a Friday; the file's working day is not taken
    EXPECT_TRUE(before.isholiday({2021, 4, 25}));  // the built-in table's Sunday
    EXPECT_EQ(before.breaks().size(), fjlst.size() + 1);
    EXPECT_TRUE(before.breaks().front().builtIn);
    write(dir.path() / "2021.ics", ics({"DTSTART;VALUE=DATE:20210211\r\nSUMMARY:春节(班)\r\n",
                                        "DTSTART;VALUE=DATE:20210222\r\nSUMMARY:假(休)\r\n"}));
    const auto calendar = filesOnly(dir.path()).calendar;
    EXPECT_FALSE(calendar.isholiday({2021, 2, 11}));
    EXPECT_TRUE(calendar.isholiday({2021, 2, 22}));
    EXPECT_TRUE(calendar.isholiday({2021, 2, 21}));  // a Sunday: no table, weekends rest
    EXPECT_TRUE(calendar.isholiday({2021, 4, 25}));
    EXPECT_FALSE(calendar.breaks().front().builtIn);
}

TEST(HolidayMerge, AWorkingDayGoesWithTheHolidayItNames) {
    const auto calendar = shipped();
    // 2026-09-20 is National Day's, though Mid-Autumn's break (25 to 27 September) is nearer.
    const auto midAutumn = calendar.findNextHoliday({2026, 9, 21, 0, 0, 0, 0});
    ASSERT_TRUE(midAutumn.has_value());
    EXPECT_EQ(midAutumn->holiday.name, "中秋节");
    EXPECT_TRUE(midAutumn->holiday.workdays.empty());
    const auto nationalDay = calendar.findNextHoliday({2026, 9, 28, 0, 0, 0, 0});
    ASSERT_TRUE(nationalDay.has_value());
    EXPECT_EQ(nationalDay->holiday.name, "国庆节");
    EXPECT_EQ(nationalDay->holiday.workdays, (std::vector<Date>{{2026, 9, 20}, {2026, 10, 10}}));
    // Unnamed working days still go with the nearest break.
    ScratchDir dir;
    write(dir.path() / "2030.ics", ics({"DTSTART;VALUE=DATE:20300101\r\nSUMMARY:元旦(休)\r\n",
                                        "DTSTART;VALUE=DATE:20300105\r\nSUMMARY:(班)\r\n"}));
    EXPECT_EQ(filesOnly(dir.path()).calendar.breaks().back().workdays, (std::vector<Date>{{2030, 1, 5}}));
    // The reach is measured from a break's last day: Saturday 18 October is 6 days after a twelve-day break.
    ScratchDir longBreak;
    write(longBreak.path() / "2031.ics", ics({"DTSTART;VALUE=DATE:20311001\r\nDTEND;VALUE=DATE:20311013\r\nSUMMARY:国庆节(休)\r\n",
                                              "DTSTART;VALUE=DATE:20311018\r\nSUMMARY:(班)\r\n"}));
    EXPECT_EQ(filesOnly(longBreak.path()).calendar.breaks().back().workdays, (std::vector<Date>{{2031, 10, 18}}));
}

TEST(HolidayMerge, ADecemberDateMayComeInTheNextYearsFile) {
    ScratchDir dir;
    write(dir.path() / "2028.ics", ics({"DTSTART;VALUE=DATE:20271231\r\nDTEND;VALUE=DATE:20280102\r\n"
                                        "SUMMARY:元旦(休)\r\n"}));
    const auto calendar = filesOnly(dir.path()).calendar;
    EXPECT_TRUE(calendar.isholiday({2027, 12, 31}));
    EXPECT_TRUE(calendar.isholiday({2028, 1, 1}));
    EXPECT_FALSE(calendar.isholiday({2028, 1, 3}));  // DTEND is the day after the last
    EXPECT_EQ(calendar.findNextHoliday({2027, 12, 1, 0, 0, 0, 0})->next_day, "2027-12-31");
    EXPECT_EQ(calendar.findNextHoliday({2027, 12, 1, 0, 0, 0, 0})->holiday.name, "元旦");
}

// --- reading one file ---

TEST(HolidayFile, WhatMarksAnEventAndWhatIsLeftOut) {
    // A name past the limit whose last byte within it falls inside a character: cut before it.
    std::string kept = "x";
    for (int i = 0; i < 41; ++i) kept += "春";
    kept += "y";  // 125 bytes
    const std::string longName = "DTSTART;VALUE=DATE:20270801\r\nSUMMARY:" + kept + "节日(休)\r\n";
    const auto read = readHolidayEvents(
        ics({
            "DTSTART;VALUE=DATE:20270201\r\nDTEND;VALUE=DATE:20270204\r\nSUMMARY:春节(休)\r\n",
            "DTSTART;VALUE=DATE:20270301\r\nSUMMARY:补班（班）\r\n",                     // full-width, one day
            "DTSTART;VALUE=DATE:20270302\r\nDURATION:P2D\r\nSUMMARY:x\r\nX-APPLE-SPECIAL-DAY:WORK-HOLIDAY\r\n",
            "DTSTART;VALUE=DATE:20270401\r\nSUMMARY:上班(班)\r\nX-APPLE-SPECIAL-DAY:WORK-HOLIDAY\r\n",  // property wins
            "DTSTART;VALUE=DATE:20270501\r\nSUMMARY:生日\r\n",                               // neither: left out
            "DTSTART:20270601T090000Z\r\nSUMMARY:会议(休)\r\n",                              // not all-day
            "DTSTART;VALUE=DATE:20270701\r\nSUMMARY:(休) 之后\r\n",                          // not at the end
            longName,
        }));
    ASSERT_TRUE(read.ok()) << read.error();
    const auto& events = *read;
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ((std::tuple{events[0].month, events[0].day, events[0].days, events[0].dayOff}), std::tuple(2, 1, 3, true));
    EXPECT_EQ((std::tuple{events[1].month, events[1].day, events[1].days, events[1].dayOff}), std::tuple(3, 1, 1, false));
    EXPECT_EQ((std::tuple{events[2].month, events[2].day, events[2].days, events[2].dayOff}), std::tuple(3, 2, 2, true));
    EXPECT_EQ((std::tuple{events[3].month, events[3].day, events[3].days, events[3].dayOff}), std::tuple(4, 1, 1, true));
    // The holiday's name is the summary without its mark.
    EXPECT_EQ((std::vector<std::string>{events[0].name, events[1].name, events[2].name, events[3].name, events[4].name}),
              (std::vector<std::string>{"春节", "补班", "x", "上班", kept}));
    static_assert(kMaxHolidayNameBytes == 127);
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
        {"past-bound.ics", ics({"DTSTART;VALUE=DATE:22000101\r\nSUMMARY:x(休)\r\n"}), "有不合理的日期（年份须在1949至2199之间）"},
        {"no-day.ics", ics({"DTSTART;VALUE=DATE:20270230\r\nSUMMARY:x(休)\r\n"}), "有不存在的日期：2027-02-30"},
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
    write("holidays/zz-last-year.ics", ics({"DTSTART;VALUE=DATE:21991231\r\nSUMMARY:x(休)\r\n"}));  // a Tuesday
    write("holidays/notes.txt", "not a calendar, not read");

    const auto [calendar, messages] = filesOnly("holidays");
    EXPECT_TRUE(calendar.isholiday({2027, 1, 1}));
    EXPECT_TRUE(calendar.isholiday({2199, 12, 31}));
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

// --- the shipped files' index ---

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

using Seen = std::tuple<int, int, int, int, bool, std::string>;

std::vector<Seen> seen(const std::vector<HolidayEvent>& events) {
    std::vector<Seen> out;
    for (const auto& e : events) out.emplace_back(e.year, e.month, e.day, e.days, e.dayOff, e.name);
    return out;
}

TEST(CalendarIndex, SaysWhatTheReaderReadsOfEveryShippedFile) {
    const auto index = readCalendarIndex(readAll(TARVO_BUILT_HOLIDAY_INDEX));
    ASSERT_TRUE(index.has_value());
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(kShipped)) {
        if (entry.path().extension() != ".ics") continue;
        ++files;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const auto at = index->find(name);
        ASSERT_NE(at, index->end());
        EXPECT_EQ(at->second.bytes, fs::file_size(entry.path()));
        const auto read = readHolidayEvents(readAll(entry.path()));
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(seen(at->second.events), seen(*read));
    }
    EXPECT_EQ(index->size(), files);
}

TEST(CalendarIndex, CountsForAFileOnlyWhileItIsTheOneItWasMadeFrom) {
    ScratchDir dir;
    const std::string real = ics({"DTSTART;VALUE=DATE:20300102\r\nSUMMARY:元旦(休)\r\n"});
    write(dir.path() / "2030.ics", real);
    write(dir.path() / "2031.ics", ics({"DTSTART;VALUE=DATE:20310102\r\nSUMMARY:元旦(休)\r\n"}));
    // The index says 2030.ics gives 3 January instead, at the file's true size; for 2031.ics it
    // gives a size the file does not have, so that file is read itself.
    write(dir.path() / kHolidayIndexName, "tarvo-holiday-index\t1\nF\t2030.ics\t" + std::to_string(real.size()) +
                                              "\nE\t20300103\t20300104\t1\t元旦\nF\t2031.ics\t1\nE\t20310103\t20310104\t1\t元旦\n");
    auto calendar = filesOnly(dir.path()).calendar;
    EXPECT_TRUE(calendar.isholiday({2030, 1, 3}));
    EXPECT_FALSE(calendar.isholiday({2030, 1, 2}));
    EXPECT_TRUE(calendar.isholiday({2031, 1, 2}));
    EXPECT_FALSE(calendar.isholiday({2031, 1, 3}));
    // An index that is not whole is no index: every file is read.
    const std::string head = "tarvo-holiday-index\t1\nF\t2030.ics\t" + std::to_string(real.size()) + "\n";
    const std::vector<std::string> brokenIndexes{
        head + "E\t20300103",                             // cut short
        "tarvo-holiday-index\t2\n" + head.substr(22) + "E\t20300103\t20300104\t1\tx\n",  // another form
        "tarvo-holiday-index\t1\nE\t20300103\t20300104\t1\tx\n",  // an event of no file
        head + "E\t20300103\t20300210\t1\tx\n",            // longer than the reader takes
        head + "E\t20300103\t20300104\t2\tx\n",            // neither kind
    };
    for (const auto& broken : brokenIndexes) {
        write(dir.path() / kHolidayIndexName, broken);
        calendar = filesOnly(dir.path()).calendar;
        EXPECT_TRUE(calendar.isholiday({2030, 1, 2})) << broken;
        EXPECT_FALSE(calendar.isholiday({2030, 1, 3})) << broken;
    }
}

TEST(CalendarIndex, AOneYearLoadAnswersThatYearAsTheWholeCalendarDoes) {
    const CalendarFolders from{{kShipped}, kShipped / kFestivalTableName};
    const auto whole = loadHolidayCalendar(from).calendar;
    for (int year : {2004, 2010, 2021, 2026, 2027, 2028, 2100}) {
        const auto one = loadHolidayCalendarFor(from, year);
        EXPECT_TRUE(one.messages.empty()) << year;
        EXPECT_EQ(one.calendar.sourceOf(year), whole.sourceOf(year)) << year;
        for (Date d{year, 1, 1}; d.year == year; d = addDays(d, 1)) {
            ASSERT_EQ(one.calendar.isholiday(d), whole.isholiday(d)) << isoText(d);
        }
    }
    EXPECT_EQ(loadHolidayCalendarFor(from, 2101).calendar.sourceOf(2101), HolidayCalendar::YearSource::Uncovered);
}

}  // namespace
}  // namespace tarvo::calendar
