/*
 * Checks that the text of a holiday notice is read into exact days off and days worked, and that a
 * notice not fully understood is refused with a reason. Accepted notices are compared in the
 * one-line form of describeHoliday, so a case is a text and its expected sentences. The 2027
 * notice goes further: it is turned into a calendar, read back with the calendar reader and
 * compared with the shipped file. The last test looks for statutory days that a readable notice
 * fails to grant.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/holiday_file.h"
#include "calendar/notice.h"

namespace tarvo::calendar {
namespace {

// Read in binary so that line ends and bytes reach the reader unchanged. A file that can't be
// opened gives an empty string, which shows up later as a notice that can't be read.
std::string noticeFixture(const std::string& name) {
    std::ifstream in(std::string(TARVO_NOTICES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The days a calendar text gives off and worked, with their holiday's name.
struct CalendarDays {
    // Sets make the comparison blind to the order of events and to how a break is split into them.
    // The name is part of the key, so the right day under the wrong holiday still counts as a
    // difference.
    std::set<std::pair<Date, std::string>> off;
    std::set<std::pair<Date, std::string>> work;
    bool operator==(const CalendarDays&) const = default;
};

// Spreads each event over its days: one of 3 days from 2027-05-01 adds 1, 2 and 3 May. The check
// is an EXPECT because a function that returns a value can't use ASSERT; after a failure the
// result is empty.
CalendarDays daysOfCalendar(std::string_view text) {
    const auto events = readHolidayEvents(text);
    EXPECT_TRUE(events.ok()) << events.error();
    CalendarDays days;
    if (!events) return days;
    for (const auto& e : *events)
        for (int i = 0; i < e.days; ++i) (e.dayOff ? days.off : days.work).emplace(addDays({e.year, e.month, e.day}, i), e.name);
    return days;
}

std::string readShipped(int year) {
    std::ifstream in(std::string(TARVO_SHIPPED_HOLIDAYS) + "/" + std::to_string(year) + ".ics", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Notice, The2027NoticeAndItsWebCopyGiveTheShippedCalendar) {
    const CalendarDays shipped = daysOfCalendar(readShipped(2027));
    // Guards the comparisons below: an empty shipped calendar would equal another empty one.
    ASSERT_EQ(shipped.off.size(), 29u);
    for (const char* name : {"2027.txt", "2027-web.txt"}) {
        SCOPED_TRACE(name);
        const auto notice = readNotice(noticeFixture(name));
        ASSERT_TRUE(notice.ok()) << notice.error();
        EXPECT_EQ(notice->year, 2027);
        EXPECT_EQ(notice->title, "国务院办公厅关于2027年部分节假日安排的通知（国办发明电〔2026〕10号）");
        ASSERT_EQ(notice->holidays.size(), 7u);
        EXPECT_EQ(notice->holidays[1].line, name == std::string("2027.txt") ? 10 : 5);
        EXPECT_EQ(describeHoliday(notice->holidays[1]), "春节：2027-02-05至2027-02-13放假，共9天；2027-01-31、2027-02-14上班");
        EXPECT_EQ(describeHoliday(notice->holidays[4]), "端午节：2027-06-09放假，共1天；不调休");
        const std::string calendar = noticeCalendar(*notice);
        EXPECT_EQ(daysOfCalendar(calendar), shipped);
        // The shipped generator's form, line for line, but for the description of the source.
        const auto withoutDescription = [](const std::string& text) {
            // Drops the description together with its folded continuation lines, which begin with
            // a blank in the calendar format. The next line that doesn't begin with one ends the
            // skipping. Each kept line gets a new line end, so a missing one at the end of a text
            // goes unnoticed.
            std::string kept;
            bool inDescription = false;
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("X-WR-CALDESC:", 0) == 0) inDescription = true;
                else if (line.empty() || line[0] != ' ') inDescription = false;
                if (!inDescription) kept += line + "\n";
            }
            return kept;
        };
        // Equal days aren't enough here: the order of entries and their wording must match too.
        EXPECT_EQ(withoutDescription(calendar), withoutDescription(readShipped(2027)));
    }
}

TEST(Notice, EveryOlderFormIsRead) {
    struct Case {
        const char* form;
        std::string text;
        std::vector<std::string> understood;
    };
    const std::string title2009 = "国务院办公厅关于2009年部分节假日安排的通知\n";
    // Expected days are worked out from the calendar. 1 January 2016 was a Friday, so joining it
    // to the weekend gives 1 to 3 January, 3 days. In the 2023 New Year's item, 31 December
    // without a year belongs to 2022. A weekend day that is only said to be moved adds no day off;
    // it counts as worked because a later sentence says so.
    const Case cases[] = {
        {"dash ranges and weekends moved to weekdays (2007-2010)",
         title2009 +
             "一、元旦：1月1日—3日放假，共3天。其中，1月1日（星期四）为法定节假日，1月3日（星期六）为公休日，"
             "1月4日（星期日）公休日调至1月2日（星期五）。1月4日（星期日）上班。\n"
             "二、春节：1月25日—31日放假，共7天。其中，1月25日、26日、27日为法定节假日，将1月24日（星期六）、"
             "2月1日（星期日）两个公休日分别调至1月29日（星期四）、1月30日（星期五）。1月24日（星期六）、2月1日（星期日）上班。\n",
         {"元旦：2009-01-01至2009-01-03放假，共3天；2009-01-04上班",
          "春节：2009-01-25至2009-01-31放假，共7天；2009-01-24、2009-02-01上班"}},
        {"a break across the year's end, its years written out",
         "国务院办公厅关于2023年部分节假日安排的通知\n"
         "一、元旦：2022年12月31日至2023年1月2日放假调休，共3天。\n"
         "二、春节：1月21日至27日放假调休，共7天。1月28日（星期六）、1月29日（星期日）上班。\n",
         {"元旦：2022-12-31至2023-01-02放假，共3天；不调休",
          "春节：2023-01-21至2023-01-27放假，共7天；2023-01-28、2023-01-29上班"}},
        {"a December day without its year, in the New Year's item",
         "国务院办公厅关于2023年部分节假日安排的通知\n一、元旦：12月31日至1月2日放假调休，共3天。\n",
         {"元旦：2022-12-31至2023-01-02放假，共3天；不调休"}},
        {"the weekday as 星期, a lunar note, and advice that moves no day (2011-2024)",
         "国务院办公厅关于2024年部分节假日安排的通知\n"
         "二、春节：2月10日（农历正月初一）至17日放假调休，共8天。2月4日（星期日）、2月18日（星期日）上班。"
         "鼓励各单位结合带薪年休假等制度落实，安排职工在除夕（2月9日）休息。\n",
         {"春节：2024-02-10至2024-02-17放假，共8天；2024-02-04、2024-02-18上班"}},
        {"the weekday as 周, with the lunar note inside (2025 on)",
         "国务院办公厅关于2025年部分节假日安排的通知\n"
         "二、春节：1月28日（农历除夕、周二）至2月4日（周二）放假调休，共8天。1月26日（周日）、2月8日（周六）上班。\n"
         "六、国庆节、中秋节：10月1日（周三）至8日（周三）放假调休，共8天。9月28日（周日）、10月11日（周六）上班。\n",
         {"春节：2025-01-28至2025-02-04放假，共8天；2025-01-26、2025-02-08上班",
          "国庆节、中秋节：2025-10-01至2025-10-08放假，共8天；2025-09-28、2025-10-11上班"}},
        {"补休",
         "国务院办公厅关于2017年部分节假日安排的通知\n一、元旦：1月1日放假，1月2日（星期一）补休。\n",
         {"元旦：2017-01-01至2017-01-02放假，共2天；不调休"}},
        {"与周末连休",
         "国务院办公厅关于2016年部分节假日安排的通知\n一、元旦：1月1日放假，与周末连休。\n",
         {"元旦：2016-01-01至2016-01-03放假，共3天；不调休"}},
        {"full-width digits and blanks, a half-width comma",
         "国务院办公厅关于２０１６年部分节假日安排的通知\n一、元旦：　１ 月 １ 日放假,与周末连休。　\n",
         {"元旦：2016-01-01至2016-01-03放假，共3天；不调休"}},
        {"the year only in the opening sentence, no blank lines, short names",
         "经国务院批准，现将2019年元旦、春节、清明节、劳动节、端午节、中秋节和国庆节放假调休日期的具体安排通知如下。\n"
         "七、国庆：10月1日至7日放假调休，共7天。9月29日（星期日）、10月12日（星期六）上班。",
         {"国庆节：2019-10-01至2019-10-07放假，共7天；2019-09-29、2019-10-12上班"}},
        {"everything on one line, the closing paragraph run on",
         "国务院办公厅关于2008年部分节假日安排的通知 二、清明节：4月4日—6日放假，共3天。三、劳动节：5月1日—3日放假，共3天。"
         "其中，5月1日（星期四）为法定节假日，5月3日（星期六）为公休日，5月4日（星期日）公休日调至5月2日（星期五）。"
         "5月4日（星期日）上班。节假日期间，各地区、各部门要妥善安排好值班。国务院办公厅",
         {"清明节：2008-04-04至2008-04-06放假，共3天；不调休", "劳动节：2008-05-01至2008-05-03放假，共3天；2008-05-04上班"}},
        {"the heading on a line of its own, CR LF line ends",
         "国务院办公厅关于2017年部分节假日安排的通知\r\n一、元旦：\r\n\r\n1月1日放假，1月2日（星期一）补休。\r\n",
         {"元旦：2017-01-01至2017-01-02放假，共2天；不调休"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const auto notice = readNotice(c.text);
        ASSERT_TRUE(notice.ok()) << notice.error();
        std::vector<std::string> understood;
        // The whole list is compared, so an extra or a missing holiday fails as well as a wrong
        // date.
        for (const auto& h : notice->holidays) understood.push_back(describeHoliday(h));
        EXPECT_EQ(understood, c.understood);
    }
}

TEST(Notice, AnItemNotReadWholeRefusesTheNoticeNamingItsLine) {
    const std::string title = "国务院办公厅关于2027年部分节假日安排的通知\n\n";
    const std::string newYear = "一、元旦：1月1日（周五）至3日（周日）放假，共3天。\n";
    struct Case {
        std::string text;
        std::string reason;  // part of it
    };
    // Each text breaks one rule, so the reason shows which check refused it. 5 to 13 February is 9
    // days, not 8; 5 February 2027 is a Friday, not a Thursday; 15 February is a Monday, so it
    // can't be a make-up working day; 6 February lies inside the break it is said to be worked in.
    // The last text is one byte over the size limit.
    const Case cases[] = {
        {title + newYear + "二、春节：2月5日至13日放假调休，共9天。1月31日（周日）、2月14日（周日）上班，另行通知。\n",
         "无法读取第4行“二、春节：2月5日至13日放假调休，共9天。1月31日（周日）、2月14日（周日）上班，另行通知。”：无法理解“另行通知”"},
        {title + newYear + "二、春节：2月5日（周四）至13日放假调休。\n", "2027-02-05是星期五，不是“周四”"},
        {title + newYear + "二、春节：2月5日至13日放假调休，共8天。\n", "写的是共8天，放假的日期却是9天"},
        {title + newYear + "二、春节：2月5日至13日放假调休。2月15日（周一）上班。\n", "调休上班的应是周末"},
        {title + newYear + "二、春节：2月5日至13日放假调休。2月6日（周六）上班。\n", "2027-02-06既放假又上班"},
        {title + newYear + "二、元旦：1月2日放假。\n", "元旦出现了两次"},
        {title + newYear + "二、春节：2月5日至13日\n", "看不出是放假还是上班"},
        {title + newYear + "二、春节：2月30日放假。\n", "2027年2月30日不存在"},
        {title + newYear + "二、春节：2月5日至3月13日放假。\n", "不是一段假期"},
        {title + newYear + "二、春节：2028年2月5日放假。\n", "不在2027年的安排之内"},
        {title + newYear + "八、植树节：3月12日放假。\n", "第4行“八、植树节：3月12日放假。”：不认识这个节日的名称"},
        {title + "各省、自治区、直辖市人民政府：\n", "没有“一、元旦：…”这样的放假安排"},
        {newYear, "找不到通知的年份"},
        {"国务院办公厅关于2027年部分节假日安排的通知\n经国务院批准，现将2026年元旦放假日期通知如下。\n" + newYear, "正文却是2026年"},
        {title + "一、元旦：1月1日放假\xff。\n", "第3行不是UTF-8文本"},
        {std::string(kMaxNoticeBytes + 1, ' '), "不像一份通知"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const auto notice = readNotice(c.text);
        ASSERT_FALSE(notice.ok());
        // Looks for a part of the message, as most of these messages also quote the refused item.
        EXPECT_NE(notice.error().find(c.reason), std::string::npos) << notice.error();
    }
}

TEST(Notice, AStatutoryDayLeftOutIsFound) {
    // The year and the four festival dates that move from year to year are given by hand, so the
    // check doesn't lean on the notice it judges.
    const FestivalDates dates2027{2027, {2027, 2, 6}, {2027, 4, 5}, {2027, 6, 9}, {2027, 9, 15}};
    auto notice = readNotice(noticeFixture("2027.txt"));
    ASSERT_TRUE(notice.ok()) << notice.error();
    EXPECT_FALSE(missingStatutoryDay(*notice, dates2027));
    // Labour Day cut to three days drops the make-up day the regulation gives for 2 May, a Sunday.
    const auto cut = readNotice("国务院办公厅关于2027年部分节假日安排的通知\n四、劳动节：5月1日（周六）至3日（周一）放假。\n");
    ASSERT_TRUE(cut.ok()) << cut.error();
    const auto missing = missingStatutoryDay(*cut, dates2027);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->date, (Date{2027, 1, 1}));  // the notice holds no New Year at all
    // Index 3 is Labour Day in the full notice. Swapping in the short one leaves the other six
    // holidays complete, so the next gap found must be this one.
    notice->holidays[3] = cut->holidays[0];
    const auto labour = missingStatutoryDay(*notice, dates2027);
    ASSERT_TRUE(labour);
    // 1 and 2 May 2027 are a Saturday and a Sunday, which moves two days off to 3 and 4 May. A
    // break of 1 to 3 May covers the first of them and misses the second.
    EXPECT_EQ(labour->date, (Date{2027, 5, 4}));
    EXPECT_EQ(labour->holiday, "劳动节");
}

}  // namespace
}  // namespace tarvo::calendar
