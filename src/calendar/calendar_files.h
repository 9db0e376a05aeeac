#pragma once
// Loading the holiday calendar from its folders: the user's own "holidays" folder first, then the
// calendars and the festival date table installed with the program.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "calendar/holiday_calendar.h"

namespace tarvo::calendar {

/// Caps on the calendar files read for one screen.
inline constexpr std::size_t kMaxHolidayFilesPerFolder = 64;
inline constexpr std::size_t kMaxHolidayDataDays = 20000;
/// The festival date table's name in the installed calendar folder.
inline constexpr const char* kFestivalTableName = "festival-dates.tsv";

/// Where the calendar comes from: the folders of *.ics files, the user's own first, and the
/// festival date table (empty for none).
struct CalendarFolders {
    std::vector<std::filesystem::path> folders;
    std::filesystem::path festivalTable;
};

/// "holidays" in the working directory, then `installed`, the data installed with the program
/// (empty for none).
CalendarFolders holidayFolders(std::filesystem::path installed);

/// The calendar, and one line for each file or folder that could not be used.
struct LoadedCalendar {
    HolidayCalendar calendar;
    std::vector<std::string> messages;
};

/// The calendar of the *.ics files of the folders, the first folder winning for the dates it gives,
/// then the built-in table for a year no file publishes, and the regulation's days off for the years of the table that no file
/// publishes. Of a folder with more than the cap of files, the first in name order are read.
LoadedCalendar loadHolidayCalendar(const CalendarFolders& from);

/// The same calendar, as far as one year needs: its answers (day off, where the year comes from)
/// for that year are those of the whole calendar, its breaks and its last year are not. The
/// files are read and checked whole, and give the same messages; the shipped files' index spares
/// the parse.
LoadedCalendar loadHolidayCalendarFor(const CalendarFolders& from, int year);

}  // namespace tarvo::calendar
