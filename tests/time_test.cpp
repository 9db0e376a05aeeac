/*
 * Checks the off-work countdown and the age calculator, first as plain calculations and then as
 * whole console screens. The calculation tests run tables of cases through functions that take the
 * current time or date as an argument, so no clock is involved. The screen tests set the fake
 * clock, queue the typed answers, call baoshi or calculate_age, and then compare the recorded
 * output, speech, pauses and progress bar. The fakes must be set up before that call, and tests
 * that loop clear the recorded output and pauses between rounds.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "fangjia.h"
#include "tarvo.h"

namespace tarvo {
namespace {

using platform::LocalDateTime;
using testing::FakePlatform;

// --- off-work countdown ---

TEST(OffWorkTime, ReadsOnlyHoursAndMinutesAsTyped) {
    struct Case {
        const char* answer;
        int hour;  // -1: refused
        int minute;
    };
    // Hours and minutes take one or two digits, so "8:5" is 08:05 while "018:30" is refused. The
    // whole answer must match: a blank at either end, a sign or a seconds part refuses it.
    const Case cases[] = {
        {"18:30", 18, 30}, {"8:05", 8, 5}, {"8:5", 8, 5}, {"0:0", 0, 0}, {"00:00", 0, 0}, {"23:59", 23, 59},
        {"18:30:00", -1, 0}, {"24:00", -1, 0}, {"12:60", -1, 0}, {"18", -1, 0}, {"18.30", -1, 0},
        {"18:30 ", -1, 0}, {" 18:30", -1, 0}, {"", -1, 0}, {":", -1, 0}, {"18:", -1, 0}, {":30", -1, 0},
        {"018:30", -1, 0}, {"18:030", -1, 0}, {"+8:30", -1, 0}, {"-1:30", -1, 0},
        {"18\uff1a30", -1, 0},        // full-width colon
        {"\uff11\uff18:\uff13\uff10", -1, 0},  // full-width digits
    };
    for (const auto& c : cases) {
        const auto t = parseOffWorkTime(c.answer);
        if (c.hour < 0) {
            EXPECT_FALSE(t.has_value()) << c.answer;
        } else {
            // Must be an ASSERT, since the next lines dereference t.
            ASSERT_TRUE(t.has_value()) << c.answer;
            EXPECT_EQ(t->hour, c.hour) << c.answer;
            EXPECT_EQ(t->minute, c.minute) << c.answer;
        }
    }
}

TEST(OffWorkTime, CountsWholeSecondsToTheNextTimeTheClockShowsIt) {
    struct Case {
        LocalDateTime now;
        ClockTime end;
        long long s;
        const char* hourLine;
    };
    // A fraction of a second is rounded down: from 17:00:00.4 to 18:30 is 5399.6 s, which counts
    // as 5399. An end already passed means tomorrow's, so 19:00 to 18:30 gives 86400 - 1800 =
    // 84600. Exactly at the end the answer is 0 and not a full day, but 0.2 s later it is 86399.
    const Case cases[] = {
        {{2021, 2, 10, 17, 0, 0, 400'000'000}, {18, 30}, 5399, "距离下班还有:1小时29分59秒"},
        {{2021, 2, 10, 19, 0, 0, 0}, {18, 30}, 84600, "距离下班还有:23小时30分0秒"},
        {{2021, 2, 10, 18, 29, 59, 300'000'000}, {18, 30}, 0, "距离下班还有:0小时0分0秒"},
        {{2021, 2, 10, 18, 30, 0, 200'000'000}, {18, 30}, 86399, "距离下班还有:23小时59分59秒"},
        {{2021, 2, 10, 18, 30, 0, 0}, {18, 30}, 0, "距离下班还有:0小时0分0秒"},
        {{2021, 2, 10, 23, 59, 59, 999'999'999}, {0, 0}, 0, "距离下班还有:0小时0分0秒"},
        {{2021, 2, 10, 0, 0, 0, 0}, {23, 59}, 86340, "距离下班还有:23小时59分0秒"},
    };
    for (const auto& c : cases) {
        const long long s = secondsUntil(c.end, c.now);
        EXPECT_EQ(s, c.s) << c.hourLine;
        EXPECT_EQ(offWorkLines(s).hour_str, c.hourLine);
    }
    // The same span in three units: 5399 = 1*3600 + 29*60 + 59 = 89*60 + 59.
    const auto lines = offWorkLines(5399);
    EXPECT_EQ(lines.minute_str, "距离下班还有:89分59秒");
    EXPECT_EQ(lines.second_str, "距离下班还有:5399秒");
}

class OffWorkScreen : public FakePlatform {};

TEST_F(OffWorkScreen, WritesTheThreeLinesSpeaksTheFirstAndWaitsFiveSeconds) {
    clock.time = {2021, 2, 10, 17, 0, 0, 400'000'000};
    type({"18:30"});
    baoshi();
    // The prompt has no line break and the typed answer is not part of the recorded output, so the
    // first result follows directly after "18:30 ".
    EXPECT_EQ(out(),
              "友情提示具有语音提示功能，不方便请静音\n"
              "请输入下班时间，如18:30 "
              "距离下班还有:1小时29分59秒\n"
              "距离下班还有:89分59秒\n"
              "距离下班还有:5399秒\n"
              "等待五秒\n");
    EXPECT_EQ(speech.spoken, std::vector<std::string>{"距离下班还有:1小时29分59秒"});
    EXPECT_EQ(pauser.pauses, std::vector<double>{5});
}

TEST_F(OffWorkScreen, FailedSpeechLeavesOneEmptyLine) {
    speech.works = false;
    clock.time = {2021, 2, 10, 19, 0, 0, 0};
    type({"18:30"});
    baoshi();
    // The second line break stands between the last countdown line and the waiting message.
    EXPECT_NE(out().find("距离下班还有:84600秒\n\n等待五秒\n"), std::string::npos) << out();
    EXPECT_EQ(pauser.pauses, std::vector<double>{5});
}

TEST_F(OffWorkScreen, BadFormatGetsTheMessageAndOneSecond) {
    for (const char* answer : {"18:30 ", "", "18\uff1a30", "\uff11\uff18:\uff13\uff10", "18:30:00"}) {
        // One fixture serves all five answers, so what the previous round recorded has to go
        // first.
        console.output.clear();
        pauser.pauses.clear();
        type({answer});
        baoshi();
        EXPECT_NE(out().find("请输入下班时间，如18:30 您的输入格式可能有误 请检查\n"), std::string::npos) << answer;
        EXPECT_EQ(pauser.pauses, std::vector<double>{1}) << answer;
    }
    // The spoken list is not cleared in the loop, so this covers all five answers.
    EXPECT_TRUE(speech.spoken.empty());
}

// --- age calculator ---

TEST(AgeCalculation, YearsMonthsAndDays) {
    struct Case {
        calendar::Date born;
        calendar::Date today;
        Age age;
    };
    // Whole years are counted first, then whole months, then the days left. From 20 March 2000 to
    // 10 June 2021, 21 years reach 20 March 2021, two months reach 20 May, and 21 days remain.
    const Case cases[] = {
        {{2000, 3, 20}, {2021, 6, 25}, {21, 3, 5}},
        {{2000, 3, 20}, {2021, 6, 10}, {21, 2, 21}},
        {{2000, 8, 20}, {2021, 6, 25}, {20, 10, 5}},
        {{2000, 6, 25}, {2021, 6, 25}, {21, 0, 0}},     // birthday today
        {{2000, 6, 26}, {2021, 6, 25}, {20, 11, 30}},   // birthday tomorrow
        {{2021, 6, 25}, {2021, 6, 25}, {0, 0, 0}},      // born today
        {{2000, 2, 29}, {2021, 2, 28}, {21, 0, 0}},     // 28 February in a common year
        {{2000, 2, 29}, {2024, 2, 28}, {23, 11, 30}},   // leap year: birthday still ahead
        {{2000, 2, 29}, {2024, 2, 29}, {24, 0, 0}},
        {{1996, 2, 29}, {2021, 3, 29}, {25, 1, 0}},     // anniversaries after a fall-back are on the 29th
        {{1996, 2, 29}, {2021, 3, 28}, {25, 0, 28}},
        // anniversaries on the 31st fall on the last day of shorter months
        {{2000, 1, 31}, {2021, 2, 27}, {21, 0, 27}},
        {{2000, 1, 31}, {2021, 2, 28}, {21, 1, 0}},
        {{2000, 1, 31}, {2021, 3, 30}, {21, 1, 30}},
        {{2000, 1, 31}, {2021, 3, 31}, {21, 2, 0}},
        {{2000, 1, 31}, {2021, 4, 30}, {21, 3, 0}},
        {{2000, 12, 31}, {2021, 1, 30}, {20, 0, 30}},   // over the year end
        {{2000, 12, 31}, {2021, 12, 30}, {20, 11, 30}},
        {{1890, 1, 1}, {2021, 6, 25}, {131, 5, 24}},
    };
    for (const auto& c : cases) {
        const auto age = ageOn(c.born, c.today);
        ASSERT_TRUE(age.has_value());
        EXPECT_EQ(*age, c.age) << c.born.year << "-" << c.born.month << "-" << c.born.day << " on " << c.today.year
                               << "-" << c.today.month << "-" << c.today.day << ": " << ageLine(*age);
    }
    // A birth date after today has no age, not a negative one.
    EXPECT_FALSE(ageOn({2021, 6, 26}, {2021, 6, 25}).has_value());
    EXPECT_EQ(ageLine({21, 3, 5}), "伟大的您，已存于时间21载3月5天 无论再忙，也记得享受生活");
}

class AgeScreen : public FakePlatform {};

TEST_F(AgeScreen, ShowsTheAgeAndABarOfItsYears) {
    clock.time = {2021, 6, 25, 9, 0, 0, 0};
    type({"2000", "3", "20"});
    calculate_age();
    // The bar goes to the progress fake and not to the console, so its heading is followed
    // directly by the waiting message.
    EXPECT_EQ(out(),
              "请输入出生哪一年：请输入出生哪一月：请输入出生哪一日："
              "伟大的您，已存于时间21载3月5天 无论再忙，也记得享受生活\n"
              "您的生命进程：\n"
              "等待5秒\n");
    EXPECT_EQ(progress.total, 120);
    EXPECT_EQ(progress.done, 21);
    EXPECT_TRUE(progress.closed);
    EXPECT_EQ(pauser.pauses, std::vector<double>{5});
}

TEST_F(AgeScreen, ReadsAnswersAsWholeNumbersAndStopsTheBarAtItsEnd) {
    clock.time = {2021, 6, 25, 9, 0, 0, 0};
    type({"\u3000\uff11\uff18\uff19\uff10 ", "+01", "0_1"});  // full-width 1890, blanks, sign, underscore
    calculate_age();
    EXPECT_NE(out().find("已存于时间131载5月24天"), std::string::npos) << out();
    EXPECT_EQ(progress.total, 120);
    // An age of 131 years is more than the bar's 120 steps, so the bar stops at 120 while the text
    // still gives the real age.
    EXPECT_EQ(progress.done, 120);
    EXPECT_TRUE(progress.closed);
}

TEST_F(AgeScreen, RefusesWhatIsNotABirthDateAfterReadingAllThree) {
    struct Case {
        std::vector<std::string> answers;
        const char* message;
    };
    // The three answers must be whole numbers, then form a real date, then not lie after today.
    // The twenty-digit year counts as a whole number and is refused as a date, with its digits
    // kept in the message.
    const Case cases[] = {
        {{"二〇〇〇", "3", "20"}, "出生年份必须是一个整数，如 2000"},
        {{"2000", "3月", "20"}, "出生月份必须是一个整数，如 3"},
        {{"2000", "3", ""}, "出生日必须是一个整数，如 20"},
        {{"2021", "2", "30"}, "2021年2月30日不是一个真实存在的日期，请检查"},
        {{"2000", "13", "1"}, "2000年13月1日不是一个真实存在的日期，请检查"},
        {{"0", "1", "1"}, "0年1月1日不是一个真实存在的日期，请检查"},
        {{"99999999999999999999", "1", "1"}, "99999999999999999999年1月1日不是一个真实存在的日期，请检查"},
        {{"2021", "6", "26"}, "出生日期2021年6月26日晚于今天，请检查"},
    };
    clock.time = {2021, 6, 25, 9, 0, 0, 0};
    for (const auto& c : cases) {
        console.output.clear();
        pauser.pauses.clear();
        for (const auto& a : c.answers) console.input.push_back(a);
        calculate_age();
        // An empty queue shows that the month and day were read even when the year was already
        // unusable.
        EXPECT_TRUE(console.input.empty()) << c.message;
        EXPECT_NE(out().find(std::string("请输入出生哪一日：") + c.message + "\n等待5秒\n"), std::string::npos) << out();
        EXPECT_EQ(pauser.pauses, std::vector<double>{5}) << c.message;
    }
    // The progress fake is not reset in the loop, so one bar in any of the eight rounds would show
    // here.
    EXPECT_EQ(progress.total, -1);  // no bar for a refused answer
}

}  // namespace
}  // namespace tarvo
