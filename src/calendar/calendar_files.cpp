#include "calendar/calendar_files.h"

#include <algorithm>
#include <map>
#include <queue>
#include <set>

#include "calendar/calendar_index.h"
#include "calendar/holiday_reader.h"
#include "files/regular_file.h"
#include "unicode.h"

namespace tarvo::calendar {

namespace fs = std::filesystem;

namespace {

std::string shownPath(const fs::path& path) {
    const auto utf8 = path.u8string();
    return unicode::shownSafely(std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

bool isCalendarName(const fs::path& name) {
    const auto ext = name.extension().u8string();
    return unicode::equalsIgnoringAsciiCase(std::string_view(reinterpret_cast<const char*>(ext.data()), ext.size()), ".ics");
}

/// A file's name as UTF-8 bytes: the one order of names on every system.
std::u8string sortKey(const fs::path& file) { return file.filename().u8string(); }

/// Adds a file's days to those its folder gave so far; fails with the first date that one of
/// them calls a day off and another a working day, in the file itself or against the folder.
Result<void> addFileDays(const std::vector<HolidayEvent>& events, std::map<Date, bool>* folderDays) {
    std::map<Date, bool> fileDays;
    Date clash;
    const bool agreed = forEachEventDay(events, [&](const Date& d, const HolidayEvent& e) {
        const bool dayOff = e.dayOff;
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

/// The year whose arrangement a file publishes: the one most of its days fall in (a New Year's
/// break may begin in the December before); the later one when two tie.
std::optional<int> publishedYear(const std::vector<HolidayEvent>& events) {
    std::map<int, std::size_t> days;
    forEachEventDay(events, [&](const Date& d, const HolidayEvent&) { return ++days[d.year], true; });
    std::optional<int> year;
    std::size_t most = 0;
    for (const auto& [y, n] : days) {
        if (n >= most) year = y, most = n;
    }
    return year;
}

/// The years a calendar is loaded for: all, or a lookup's year and the years beside it (a break
/// may cross a year's end).
struct Window {
    int first = kFirstHolidayYear;
    int last = kLastHolidayYear;
    bool holds(int year) const { return year >= first && year <= last; }
};

/// The file's name as UTF-8 text.
std::string nameText(const fs::path& file) {
    const auto utf8 = file.filename().u8string();
    return std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
}

/// A calendar file's events, and whether they are all of them or only those that touch the
/// window.
struct FileEvents {
    std::vector<HolidayEvent> events;
    bool windowed = false;
};

/// A calendar file's events: from the folder's index (those the window needs) while the file is
/// the one it was made from, else all, read from the file itself.
Result<FileEvents> fileEvents(const fs::path& file, const CalendarIndex* index) {
    if (index) {
        if (const auto at = index->find(nameText(file)); at != index->end()) {
            // One look at the file: file_size fails for anything but a regular file.
            std::error_code ec;
            const auto bytes = fs::file_size(file, ec);
            if (!ec && bytes == at->second.bytes) return FileEvents{at->second.events, true};
        }
    }
    const auto text = files::readRegularFile(file, kMaxHolidayFileBytes);
    if (!text) return failure(text.error());
    auto events = readHolidayFile(*text);
    if (!events) return failure(events.error());
    return FileEvents{std::move(*events), false};
}

/// The folder's index, when it has a usable one, with the events the window needs.
std::optional<CalendarIndex> folderIndex(const fs::path& folder, const Window& window) {
    const fs::path path = folder / kHolidayIndexName;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    const auto text = files::readRegularFile(path, kMaxHolidayIndexBytes);
    if (!text) return std::nullopt;
    return readCalendarIndex(*text, window.first, window.last);
}

/// Whether a file's events publish the year whole: for a year the regulation covers, every
/// statutory day off of it (the make-up days included) is a day off in the file. A file for
/// another year has nothing to be measured against, and publishes it.
bool publishesWhole(const std::vector<HolidayEvent>& events, int year, const std::map<int, FestivalDates>& festivals) {
    const auto row = festivals.find(year);
    if (year < kFirstRuleYear || row == festivals.end()) return true;
    std::set<Date> off;
    forEachEventDay(events, [&](const Date& d, const HolidayEvent& e) {
        if (e.dayOff) off.insert(d);
        return true;
    });
    for (const auto& day : statutoryDaysOff(row->second)) {
        if (!off.count(day.date)) return false;
    }
    return true;
}

/// Reads one calendar file into its folder's days and source, within the cap on the days all
/// files give (daysSoFar of them already); how many days it gives. A file that gives only part
/// of a year's arrangement adds its days without publishing the year; its year goes to partial.
/// A file read itself is checked whole; of the shipped files the index gives (checked when the
/// program is built), the events that touch the window. Only those are kept.
Result<std::size_t> addFile(const fs::path& file, const CalendarIndex* index, std::size_t daysSoFar,
                            const std::map<int, FestivalDates>& festivals, const Window& window,
                            std::map<Date, bool>& folderDays, HolidaySource& source,
                            std::vector<std::pair<int, fs::path>>& partial) {
    const auto read = fileEvents(file, index);
    if (!read) return failure(read.error());
    const std::vector<HolidayEvent>* events = &read->events;
    std::size_t fileDays = 0;
    for (const auto& e : *events) fileDays += static_cast<std::size_t>(e.days);
    if (daysSoFar + fileDays > kMaxHolidayDataDays) return failure("节假日数据总量超过上限");
    if (const auto agreed = addFileDays(*events, &folderDays); !agreed) return failure(agreed.error());
    for (const auto& e : *events) {
        // An event lasts at most a month, so one touching the window starts within a year of it.
        if (window.holds(e.year) || window.holds(e.year + 1)) source.events.push_back(e);
    }
    if (const auto year = publishedYear(*events)) {
        if (publishesWhole(*events, *year, festivals)) {
            source.years.insert(*year);
        } else {
            partial.emplace_back(*year, file);
        }
    }
    return fileDays;
}

/// The calendar files of a folder, the first kMaxHolidayFilesPerFolder in name order; how many
/// there were in all.
std::pair<std::vector<fs::path>, std::size_t> calendarFiles(const fs::path& folder, std::error_code& ec) {
    const auto later = [](const fs::path& a, const fs::path& b) { return sortKey(a) < sortKey(b); };
    // The first names in order, kept without holding every name of a large folder.
    std::priority_queue<fs::path, std::vector<fs::path>, decltype(later)> first(later);
    std::size_t all = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!isCalendarName(it->path().filename())) continue;
        ++all;
        first.push(it->path());
        if (first.size() > kMaxHolidayFilesPerFolder) first.pop();
    }
    std::vector<fs::path> files;
    for (; !first.empty(); first.pop()) files.push_back(first.top());
    std::reverse(files.begin(), files.end());
    return {std::move(files), all};
}

/// The festival table's rows by year.
std::map<int, FestivalDates> byYear(const std::vector<FestivalDates>& rows) {
    std::map<int, FestivalDates> years;
    for (const auto& row : rows) years.emplace(row.year, row);
    return years;
}

std::vector<FestivalDates> readFestivals(const fs::path& table, std::vector<std::string>& messages) {
    if (table.empty()) return {};
    std::error_code ec;
    if (!fs::exists(table, ec)) return {};
    const auto text = files::readRegularFile(table, kMaxFestivalTableBytes);
    auto rows = text ? readFestivalTable(*text) : Result<std::vector<FestivalDates>>(failure(text.error()));
    if (rows) return std::move(*rows);
    messages.push_back("节日日期表 " + shownPath(table) + " 无法使用（" + unicode::shownSafely(rows.error()) +
                       "），以后年份的节假日无法推算");
    return {};
}

}  // namespace

CalendarFolders holidayFolders(fs::path installed) {
    CalendarFolders from{{fs::path("holidays")}, {}};
    if (!installed.empty()) {
        from.festivalTable = installed / kFestivalTableName;
        // Started from the program's own folder on Windows, both are the same folder.
        std::error_code ec;
        if (!fs::equivalent(from.folders.front(), installed, ec)) from.folders.push_back(std::move(installed));
    }
    return from;
}

namespace {

LoadedCalendar load(const CalendarFolders& from, const Window& window) {
    std::vector<std::string> messages;
    std::vector<HolidaySource> sources;
    auto festivals = readFestivals(from.festivalTable, messages);
    const auto festivalYears = byYear(festivals);
    std::vector<std::pair<int, fs::path>> partial;  // files with part of a year's arrangement
    std::size_t days = 0;  // days the files give, over all folders
    for (const auto& folder : from.folders) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) {
            if (fs::exists(folder, ec)) messages.push_back("节假日文件夹 " + shownPath(folder) + " 不是文件夹，已跳过");
            continue;
        }
        const auto [files, all] = calendarFiles(folder, ec);
        if (ec) messages.push_back("节假日文件夹 " + shownPath(folder) + " 无法读取，已跳过");
        if (all > files.size()) {
            messages.push_back("节假日文件夹 " + shownPath(folder) + " 中的日历文件多于" +
                               std::to_string(kMaxHolidayFilesPerFolder) + "个，只读取了其中" +
                               std::to_string(kMaxHolidayFilesPerFolder) + "个");
        }
        HolidaySource source;
        std::map<Date, bool> folderDays;
        const auto index = folderIndex(folder, window);
        for (const auto& file : files) {
            const auto added =
                addFile(file, index ? &*index : nullptr, days, festivalYears, window, folderDays, source, partial);
            if (added) {
                days += *added;
                continue;
            }
            messages.push_back("节假日文件 " + shownPath(file) + " 无法使用（" + unicode::shownSafely(added.error()) +
                               "），已跳过");
        }
        sources.push_back(std::move(source));
    }
    for (const auto& [partYear, file] : partial) {
        const int year = partYear;  // clang 14 cannot capture a structured binding
        const bool whole = std::any_of(sources.begin(), sources.end(), [&](const HolidaySource& s) { return s.years.count(year) > 0; });
        if (whole) continue;
        messages.push_back("节假日文件 " + shownPath(file) + " 只有" + std::to_string(year) +
                           "年的部分安排，其中的日子已加在按法定节假日推算的日子上");
    }
    std::erase_if(festivals, [&](const FestivalDates& row) { return !window.holds(row.year); });
    // The table built into the program comes last: it stands only for a year no file publishes.
    sources.push_back(builtInSource());
    return LoadedCalendar{HolidayCalendar(sources, festivals), std::move(messages)};
}

}  // namespace

LoadedCalendar loadHolidayCalendar(const CalendarFolders& from) { return load(from, Window{}); }

LoadedCalendar loadHolidayCalendarFor(const CalendarFolders& from, int year) {
    return load(from, Window{std::max(kFirstHolidayYear, year - 1), std::min(kLastHolidayYear, year + 1)});
}

}  // namespace tarvo::calendar
