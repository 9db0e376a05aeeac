#include "fangjia.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

#include "dialog.h"
#include "files/regular_file.h"
#include "calendar/holiday_reader.h"
#include "numbers.h"
#include "platform/platform.h"
#include "unicode.h"

namespace tarvo {

namespace {

constexpr long long kSecondsPerDay = 86400;
constexpr long long kNanosPerSecond = 1'000'000'000;
constexpr int kLifeSpanYears = 120;
constexpr int kBuiltInYear = 2021;

std::chrono::sys_days toDays(const Date& d) {
    return std::chrono::sys_days{std::chrono::year{d.year} / std::chrono::month{static_cast<unsigned>(d.month)} /
                                 std::chrono::day{static_cast<unsigned>(d.day)}};
}

Date fromDays(std::chrono::sys_days days) {
    const std::chrono::year_month_day ymd{days};
    return Date{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

long long daysBetween(const Date& from, const Date& to) { return (toDays(to) - toDays(from)).count(); }

int daysInMonth(int year, int month) {
    const std::chrono::year_month_day_last last{std::chrono::year{year},
                                                std::chrono::month_day_last{std::chrono::month{static_cast<unsigned>(month)}}};
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

/// `day` of the given month, or the month's last day when it is shorter.
Date clampedDate(int year, int month, int day) { return Date{year, month, std::min(day, daysInMonth(year, month))}; }

/// Reads 1..maxDigits ASCII digits filling the whole text.
std::optional<int> readDigits(std::string_view text, std::size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

/// Seconds since 0001-01-01 00:00:00 of a wall-clock reading, fraction dropped. The
/// calendar's local time has no daylight saving, so wall-clock arithmetic is exact.
long long wallSeconds(const platform::LocalDateTime& t) {
    const long long days = toDays(dateOf(t)).time_since_epoch().count();
    return days * kSecondsPerDay + t.hour * 3600LL + t.minute * 60LL + t.second;
}

/// Every day off of the calendar's holiday periods and every adjusted working day,
/// expanded once from the fixed tables.
struct Calendar {
    std::set<Date> holidays;
    std::set<Date> workdays;
};

const Calendar& calendar() {
    static const Calendar built = [] {
        Calendar c;
        for (const auto& period : HOLIDAY) {
            if (const auto days = createDate(period.first, period.last)) c.holidays.insert(days->begin(), days->end());
        }
        for (const auto& text : WORKDAY) {
            if (const auto d = readDate(text)) c.workdays.insert(*d);
        }
        return c;
    }();
    return built;
}

}  // namespace

bool isRealDate(const Date& date) {
    if (date.year < -32767 || date.year > 32767 || date.month < 1 || date.month > 12 || date.day < 1) return false;
    return date.day <= daysInMonth(date.year, date.month);
}

Date dateOf(const platform::LocalDateTime& time) { return Date{time.year, time.month, time.day}; }

// --- off-work countdown ---

std::optional<ClockTime> parseOffWorkTime(std::string_view answer) {
    // The answer gets ":0" for seconds and is read as H:M:S, so a typed H:M is all it may be.
    const std::string withSeconds = std::string(answer) + ":0";
    const auto fields = split(withSeconds, ':');
    if (fields.size() != 3) return std::nullopt;
    const auto hour = readDigits(fields[0], 2);
    const auto minute = readDigits(fields[1], 2);
    const auto second = readDigits(fields[2], 2);
    if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    return ClockTime{*hour, *minute};
}

long long secondsUntil(ClockTime end, const platform::LocalDateTime& now) {
    // In whole nanoseconds, so 17:00:00.4 to 18:30 is 5399.6 s and floors to 5399 exactly.
    const long long target = (end.hour * 3600LL + end.minute * 60LL) * kNanosPerSecond;
    const long long current = (now.hour * 3600LL + now.minute * 60LL + now.second) * kNanosPerSecond + now.nanosecond;
    constexpr long long day = kSecondsPerDay * kNanosPerSecond;
    const long long ahead = ((target - current) % day + day) % day;
    return ahead / kNanosPerSecond;
}

OffWorkLines offWorkLines(long long s) {
    const long long h = s / 3600;
    const long long m = (s - 3600 * h) / 60;
    const long long sec = s - 3600 * h - 60 * m;
    const std::string head = "距离下班还有:";
    return OffWorkLines{
        head + std::to_string(h) + "小时" + std::to_string(m) + "分" + std::to_string(sec) + "秒",
        head + std::to_string(60 * h + m) + "分" + std::to_string(sec) + "秒",
        head + std::to_string(s) + "秒",
    };
}

// --- holiday calendar ---

std::optional<Date> readDate(std::string_view text) {
    const char separator = text.find('.') != std::string_view::npos ? '.' : '-';
    const auto parts = split(text, separator);
    if (parts.size() != 3) return std::nullopt;
    const auto year = readDigits(parts[0], 4);
    const auto month = readDigits(parts[1], 2);
    const auto day = readDigits(parts[2], 2);
    if (!year || !month || !day) return std::nullopt;
    const Date date{*year, *month, *day};
    if (!isRealDate(date)) return std::nullopt;
    return date;
}

Result<std::vector<Date>> createDate(std::string_view timestr1, std::string_view timestr2) {
    const auto first = readDate(timestr1);
    const auto last = timestr2.empty() ? first : readDate(timestr2);
    if (!first || !last) return failure("not a date: " + std::string(first ? timestr2 : timestr1));
    if (*last < *first) return failure("timestr2 should be greater than timestr1");
    std::vector<Date> days;
    for (auto d = toDays(*first); d <= toDays(*last); d += std::chrono::days{1}) days.push_back(fromDays(d));
    return days;
}

namespace {

/// A date as the countdown shows it: "2026-02-15".
std::string isoText(const Date& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

/// Calls visit(day, dayOff) for every real day the events cover, in order, until it says false;
/// false when it did.
template <typename Visit>
bool forEachDay(const std::vector<HolidayEvent>& events, Visit visit) {
    for (const auto& e : events) {
        const Date first{e.year, e.month, e.day};
        if (!isRealDate(first)) continue;
        for (int i = 0; i < e.days; ++i) {
            if (!visit(fromDays(toDays(first) + std::chrono::days{i}), e.dayOff)) return false;
        }
    }
    return true;
}

}  // namespace

HolidayCalendar::HolidayCalendar() : starts_(tarvo::fjlst.begin(), tarvo::fjlst.end()) {}

const HolidayCalendar& HolidayCalendar::builtIn() {
    static const HolidayCalendar alone;
    return alone;
}

void HolidayCalendar::addSource(const std::vector<HolidayEvent>& events) {
    std::map<Date, bool> source;
    forEachDay(events, [&](const Date& d, bool dayOff) {
        if (d.year == kBuiltInYear) return true;  // the built-in year always stands
        auto [at, added] = source.emplace(d, dayOff);
        if (!added && dayOff) at->second = true;
        return true;
    });
    // A date an earlier source gave keeps its answer.
    data_.insert(source.begin(), source.end());

    // Holiday starts: the first day of each run of days off the files give, whether one
    // event covers the run or one event each day.
    std::set<Date> starts;
    for (const auto text : tarvo::fjlst) {
        if (const auto d = readDate(text)) starts.insert(*d);
    }
    for (const auto& [day, off] : data_) {
        if (!off) continue;
        const auto before = data_.find(fromDays(toDays(day) - std::chrono::days{1}));
        if (before == data_.end() || !before->second) starts.insert(day);
    }
    starts_.clear();
    for (const auto& d : starts) starts_.push_back(isoText(d));
}

bool HolidayCalendar::isholiday(const Date& date) const {
    if (date.year != kBuiltInYear) {
        if (const auto at = data_.find(date); at != data_.end()) return at->second;
    }
    const auto& c = calendar();
    if (c.holidays.count(date)) return true;
    if (c.workdays.count(date)) return false;
    const unsigned iso = std::chrono::weekday{toDays(date)}.iso_encoding();
    return iso == 6 || iso == 7;
}

std::optional<NextHoliday> HolidayCalendar::findNextHoliday(const platform::LocalDateTime& now) const {
    const long long start = wallSeconds(now);
    for (const auto& text : starts_) {
        const auto first = readDate(text);
        if (!first) continue;
        const long long dayStart = toDays(*first).time_since_epoch().count() * kSecondsPerDay;
        // Only a start later than now counts: at exactly 00:00:00 the day has begun.
        if (dayStart <= start) continue;
        const long long end = dayStart + kSecondsPerDay - 1;  // 23:59:59 of that day
        return NextHoliday{text, end - start + 1};
    }
    return std::nullopt;
}

std::optional<int> HolidayCalendar::lastDataYear() const {
    if (data_.empty()) return std::nullopt;
    return std::max(kBuiltInYear, data_.rbegin()->first.year);
}

bool isholiday(const Date& date, const HolidayCalendar& calendar) { return calendar.isholiday(date); }

std::optional<bool> isholiday(std::string_view timestr, const HolidayCalendar& calendar) {
    if (timestr.empty()) return calendar.isholiday(dateOf(now()));
    const auto date = readDate(timestr);
    if (!date) return std::nullopt;
    return calendar.isholiday(*date);
}

std::optional<NextHoliday> findNextHoliday(const platform::LocalDateTime& now, const HolidayCalendar& calendar) {
    return calendar.findNextHoliday(now);
}

std::vector<std::filesystem::path> holidayFolders() {
    std::vector<std::filesystem::path> folders{std::filesystem::path("holidays")};
    if (auto installed = platform::services().data->holidays(); !installed.empty()) {
        // Started from the program's own folder on Windows, both are the same folder.
        std::error_code ec;
        if (!std::filesystem::equivalent(folders.front(), installed, ec)) folders.push_back(std::move(installed));
    }
    return folders;
}

namespace {

std::string shownPath(const std::filesystem::path& path) {
    const auto utf8 = path.u8string();
    return unicode::shownSafely(std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

bool isCalendarName(const std::filesystem::path& name) {
    const auto ext = name.extension().u8string();
    if (ext.size() != 4) return false;
    const auto lower = [](char8_t c) { return c >= u8'A' && c <= u8'Z' ? static_cast<char8_t>(c + 32) : c; };
    return lower(ext[0]) == u8'.' && lower(ext[1]) == u8'i' && lower(ext[2]) == u8'c' && lower(ext[3]) == u8's';
}

/// Adds a file's days to those its folder gave so far; fails with the first date that one of
/// them calls a day off and another a working day, in the file itself or against the folder.
Result<void> addFileDays(const std::vector<HolidayEvent>& events, std::map<Date, bool>* folderDays) {
    std::map<Date, bool> fileDays;
    Date clash;
    const bool agreed = forEachDay(events, [&](const Date& d, bool dayOff) {
        const auto [at, added] = fileDays.emplace(d, dayOff);
        const auto before = folderDays->find(d);
        if ((!added && at->second != dayOff) || (before != folderDays->end() && before->second != dayOff)) {
            clash = d;
            return false;
        }
        return true;
    });
    if (!agreed) return failure("同一天既是休息日又是工作日：" + isoText(clash));
    folderDays->insert(fileDays.begin(), fileDays.end());
    return {};
}

/// Reads one calendar file into its folder's days and events, within the cap on the days all
/// files give (daysSoFar of them already); how many days it gives.
Result<std::size_t> addFile(const std::filesystem::path& file, std::size_t daysSoFar, std::map<Date, bool>* folderDays,
                            std::vector<HolidayEvent>* source) {
    const auto text = readRegularFile(file, kMaxHolidayFileBytes);
    if (!text) return failure(text.error());
    const auto events = readHolidayFile(*text);
    if (!events) return failure(events.error());
    std::size_t fileDays = 0;
    for (const auto& e : *events) fileDays += static_cast<std::size_t>(e.days);
    if (daysSoFar + fileDays > kMaxHolidayDataDays) return failure("节假日数据总量超过上限");
    if (const auto agreed = addFileDays(*events, folderDays); !agreed) return failure(agreed.error());
    source->insert(source->end(), events->begin(), events->end());
    return fileDays;
}

}  // namespace

HolidayCalendar loadHolidayCalendar(const std::vector<std::filesystem::path>& folders,
                                    std::vector<std::string>* messages) {
    HolidayCalendar calendar;
    std::size_t days = 0;  // days the files give, over all folders
    for (const auto& folder : folders) {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) continue;
        std::vector<std::filesystem::path> files;
        bool tooMany = false;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (!isCalendarName(it->path().filename())) continue;
            if (files.size() == kMaxHolidayFilesPerFolder) {
                tooMany = true;
                break;
            }
            files.push_back(it->path());
        }
        if (ec) messages->push_back("节假日文件夹 " + shownPath(folder) + " 无法读取，已跳过");
        if (tooMany) {
            messages->push_back("节假日文件夹 " + shownPath(folder) + " 中的日历文件多于" +
                                std::to_string(kMaxHolidayFilesPerFolder) + "个，只读取了其中" +
                                std::to_string(kMaxHolidayFilesPerFolder) + "个");
        }
        std::sort(files.begin(), files.end());
        std::vector<HolidayEvent> source;
        std::map<Date, bool> folderDays;
        for (const auto& file : files) {
            const auto added = addFile(file, days, &folderDays, &source);
            if (added) {
                days += *added;
                continue;
            }
            messages->push_back("节假日文件 " + shownPath(file) + " 无法使用（" + unicode::shownSafely(added.error()) +
                                "），已跳过");
        }
        calendar.addSource(source);
    }
    return calendar;
}

std::string nextHolidayLine(bool dayOff, const NextHoliday& next) {
    const long long days = next.sec / kSecondsPerDay;
    const long long hours = next.sec % kSecondsPerDay / 3600;
    const long long minutes = next.sec % 3600 / 60;
    const long long seconds = next.sec % 60;
    return std::string("今天是") + (dayOff ? "休息日" : "工作日") + " 距离下一个节假日" + std::string(next.next_day) +
           "还差" + std::to_string(days) + "天" + std::to_string(hours) + "小时" + std::to_string(minutes) + "分" +
           std::to_string(seconds) + "秒 敬请期待！";
}

void nextholiday() {
    say("计算中，请等待...");
    std::vector<std::string> messages;
    const HolidayCalendar calendar = loadHolidayCalendar(holidayFolders(), &messages);
    for (const auto& m : messages) say(m);
    const auto time = now();
    const bool dayOff = calendar.isholiday(dateOf(time));
    if (const auto next = calendar.findNextHoliday(time)) {
        say(nextHolidayLine(dayOff, *next));
    } else if (const auto last = calendar.lastDataYear()) {
        say(std::string("今天是") + (dayOff ? "休息日" : "工作日"));
        say("节假日日历只收录到" + std::to_string(*last) +
            "年，之后没有可以倒计时的节假日；要加上新一年的安排，请把它的 .ics 日历文件放进当前目录的 holidays 文件夹");
    } else {
        // The built-in calendar holds 2021 only; from its last holiday on there is nothing to count to.
        say(std::string("今天是") + (dayOff ? "休息日" : "工作日"));
        say("内置的节假日日历只收录到2021年国庆节，之后没有可以倒计时的节假日");
    }
    say("显示10秒后返回主界面");
    pause(10);
}

// --- age calculator ---

std::optional<Age> ageOn(const Date& born, const Date& today) {
    if (today < born) return std::nullopt;
    // A birthday missing from a year (29 February) is kept on that month's last day.
    const Date thisYear = clampedDate(today.year, born.month, born.day);
    const bool beforeBirthday = today < thisYear;
    Age age;
    age.years = today.year - born.year - (beforeBirthday ? 1 : 0);
    const Date last = beforeBirthday ? clampedDate(today.year - 1, born.month, born.day) : thisYear;
    // Monthly anniversaries fall on born's day, or on the last day of a shorter month.
    Date from = last;
    for (int k = 1; k <= 11; ++k) {
        const int index = last.month - 1 + k;
        const Date anniversary = clampedDate(last.year + index / 12, index % 12 + 1, born.day);
        if (today < anniversary) break;
        age.months = k;
        from = anniversary;
    }
    age.days = static_cast<int>(daysBetween(from, today));
    return age;
}

std::string ageLine(const Age& age) {
    return "伟大的您，已存于时间" + std::to_string(age.years) + "载" + std::to_string(age.months) + "月" +
           std::to_string(age.days) + "天 无论再忙，也记得享受生活";
}

void calculate_age() {
    const std::string yearText = ask("请输入出生哪一年：");
    const std::string monthText = ask("请输入出生哪一月：");
    const std::string dayText = ask("请输入出生哪一日：");

    const auto refuse = [](std::string_view message) {
        say(message);
        say("等待5秒");
        pause(5);
    };
    const auto year = readWholeNumber(yearText);
    if (!year) return refuse("出生年份必须是一个整数，如 2000");
    const auto month = readWholeNumber(monthText);
    if (!month) return refuse("出生月份必须是一个整数，如 3");
    const auto day = readWholeNumber(dayText);
    if (!day) return refuse("出生日必须是一个整数，如 20");

    const auto y = year->within(1, 9999);
    const auto m = month->within(1, 12);
    const auto d = day->within(1, 31);
    const std::string asTyped = year->text() + "年" + month->text() + "月" + day->text() + "日";
    const Date born{static_cast<int>(y.value_or(0)), static_cast<int>(m.value_or(0)), static_cast<int>(d.value_or(0))};
    if (!y || !m || !d || !isRealDate(born)) return refuse(asTyped + "不是一个真实存在的日期，请检查");

    const auto age = ageOn(born, dateOf(now()));
    if (!age) return refuse("出生日期" + asTyped + "晚于今天，请检查");

    say(ageLine(*age));
    say("您的生命进程：");
    auto& bar = *platform::services().progress;
    bar.begin(kLifeSpanYears);
    for (int step = 0; step < std::min(age->years, kLifeSpanYears); ++step) bar.advance();
    bar.close();
    say("等待5秒");
    pause(5);
}

}  // namespace tarvo
