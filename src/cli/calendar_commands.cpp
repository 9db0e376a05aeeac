/*
 * Answers working-day questions for scripts and moves holiday arrangements in and out as calendar
 * files. Each entry point reads its options and refuses misuse with status 2 before it loads the
 * calendar or reads a notice. Counting, stepping and the streamed answers gather the worked-out
 * years they touch in a set, and one note about them follows the answers. The import keeps a fixed
 * order: read, understand, check against the statutory festivals, write; a failure before the last
 * step leaves no file behind.
 */
#include "cli/calendar_commands.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "calendar/holiday_export.h"
#include "calendar/notice.h"
#include "cli/batch.h"
#include "cli/options.h"
#include "cli/replies.h"
#include "files/regular_file.h"
#include "files/whole_file.h"
#include "numbers.h"
#include "files/utf8_path.h"
#include "unicode.h"

namespace tarvo::cli {

namespace {

/// The longest step `--add` takes: more working days than the calendar's years hold.
constexpr int kMaxStep = 99999;
/// Answers of `workday -` are written a batch at a time.
constexpr std::size_t kAnswerBatch = 64 * 1024;

using Source = calendar::HolidayCalendar::YearSource;

// A fragment without subject or line end: the callers put the command's name before it and what
// could not be answered after it.
std::string uncovered(int year) { return "节假日日历没有" + std::to_string(year) + "年的安排"; }

/// One line for the worked-out years an answer used, as `workday DATE` says it for one.
void noteWorkedOut(Context& context, const std::set<int>& years) {
    if (years.empty()) return;
    // Runs of years as "2028至2100", so a long span stays one short line.
    std::string list;
    // The set is in ascending order without duplicates, so looking at the next element is enough
    // to find a run. 2028, 2029, 2030 and 2032 come out as "2028至2030、2032".
    for (auto it = years.begin(); it != years.end();) {
        auto last = it;
        while (std::next(last) != years.end() && *std::next(last) == *last + 1) ++last;
        if (!list.empty()) list += "、";
        list += std::to_string(*it);
        // A run of two is written as a pair, "2028、2029"; the range form starts at three years.
        if (last != it) list += (*last == *it + 1 ? "、" : "至") + std::to_string(*last);
        it = std::next(last);
    }
    context.streams.err(list + "年的放假安排尚未发布，以上按法定节假日推算，调休以国务院办公厅的通知为准\n");
}

/// Whether the calendar covers the date's year, noting a worked-out one.
bool covers(const calendar::HolidayCalendar& calendar, const calendar::Date& date, std::set<int>& workedOut) {
    // A worked-out year counts as covered and is remembered for the closing note; an uncovered one
    // is not remembered, since its callers report it at once.
    const Source source = calendar.sourceOf(date.year);
    if (source == Source::WorkedOut) workedOut.insert(date.year);
    return source != Source::Uncovered;
}

// Sets `refused` only when the text is no date, and the message is printed by then; the caller
// just returns that status.
std::optional<calendar::Date> dateOperand(const std::string& text, Context& context, int* refused) {
    const auto date = calendar::readIsoDate(text);
    if (!date) *refused = refuse(context, "workday", "“" + text + "”不是日期，请写成 YYYY-MM-DD，如 2027-02-05");
    return date;
}

/// A whole number with an optional sign, within the step's bound.
std::optional<int> readStep(std::string_view text) {
    bool negative = false;
    // The sign is taken off first, so it does not use up one of the five digits: "-10" gives -10
    // and "+5" gives 5. The empty test comes before front(), which needs a character.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const auto n = readAsciiDigits(text, 5);
    if (!n) return std::nullopt;
    return negative ? -*n : *n;
}

// Counts day by day with both ends included, so equal dates give 1 or 0. The total is printed only
// after the last day, so a range that reaches an uncovered year prints no partial number.
int countWorkdays(const calendar::Date& from, const calendar::Date& to, Context& context) {
    if (to < from) return refuse(context, "workday", "开始日期" + calendar::isoText(from) + "晚于结束日期" + isoText(to));
    const calendar::HolidayCalendar calendar = loadCalendar(context);
    std::set<int> workedOut;
    long long count = 0;
    int checkedYear = 0;
    for (calendar::Date d = from; !(to < d); d = calendar::addDays(d, 1)) {
        // Coverage is asked once for each year entered, not for each day. It must come before
        // isholiday below, whose answer is used only for a covered year.
        if (d.year != checkedYear) {
            if (!covers(calendar, d, workedOut)) {
                context.streams.err("tarvo workday：" + uncovered(d.year) + "，无法计算" + calendar::isoText(from) +
                                    "至" + calendar::isoText(to) + "的工作日\n");
                return 2;
            }
            checkedYear = d.year;
        }
        if (!calendar.isholiday(d)) ++count;
    }
    context.streams.out(std::to_string(count) + "\n");
    noteWorkedOut(context, workedOut);
    return 0;
}

// Walks one day at a time in the direction of the sign and counts only working days; the start
// itself is not counted. In a week without holidays, 1 step from a Friday passes Saturday and
// Sunday and ends on Monday. Status 2 when the walk enters a year the calendar lacks.
int stepWorkdays(int steps, const calendar::Date& start, Context& context) {
    const calendar::HolidayCalendar calendar = loadCalendar(context);
    std::set<int> workedOut;
    const auto unknown = [&](const calendar::Date& d) {
        context.streams.err("tarvo workday：" + uncovered(d.year) + "，无法从" + isoText(start) + "起数" +
                            std::to_string(steps) + "个工作日\n");
        return 2;
    };
    // The loop checks a year only on crossing into it, so the start's own year has to be checked
    // here.
    if (!covers(calendar, start, workedOut)) return unknown(start);
    calendar::Date d = start;
    const int step = steps < 0 ? -1 : 1;
    // 0 steps: the day itself when it is worked, else the next working day.
    int left = steps == 0 ? (calendar.isholiday(d) ? 1 : 0) : std::abs(steps);
    while (left > 0) {
        d = calendar::addDays(d, step);
        // Stepping back by `step` gives the day just left; a different year means a boundary was
        // crossed, in either direction.
        if (d.year != addDays(d, -step).year && !covers(calendar, d, workedOut)) return unknown(d);
        if (!calendar.isholiday(d)) --left;
    }
    context.streams.out(calendar::isoText(d) + "\n");
    noteWorkedOut(context, workedOut);
    return 0;
}

/// Answers the dates of standard input, a line each; 2 when a line was bad.
int answerDates(Context& context) {
    const calendar::HolidayCalendar calendar = loadCalendar(context);
    LineReader lines([&context] { return context.streams.readInput(kReadChunk); });
    std::set<int> workedOut;
    // The verdict for each year met so far, so a long input asks the calendar about a year once.
    std::map<int, bool> coveredYears;
    std::string answers;
    bool bad = false;
    int number = 0;
    const auto flush = [&] {
        if (!answers.empty()) context.streams.out(answers);
        answers.clear();
    };
    // The loop ends both at the end of the input and on a read error; lines.error() tells the two
    // apart afterwards.
    while (auto line = lines.line()) {
        // Blank lines are counted too, so the number in a message matches the line in the user's
        // own list.
        ++number;
        std::string_view text = line->text;
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        // A line marked too long is reported even if nothing but blanks was kept of it.
        if (text.empty() && !line->tooLong) continue;
        std::string why;
        // A line that is too long is never parsed, since its kept part alone could read as a date.
        const auto date = line->tooLong ? std::nullopt : calendar::readIsoDate(text);
        if (line->tooLong) {
            why = "太长，不是日期";
        } else if (!date) {
            why = "“" + std::string(text) + "”不是日期，请写成 YYYY-MM-DD";
        } else {
            // emplace inserts only for a year not met before; the placeholder false is replaced at
            // once by the real verdict.
            auto [at, added] = coveredYears.emplace(date->year, false);
            if (added) at->second = covers(calendar, *date, workedOut);
            if (!at->second) why = "：" + uncovered(date->year) + "，无法判断" + calendar::isoText(*date) + "是否上班";
        }
        if (!why.empty()) {
            flush();  // the answers before it come first, as a reader of both streams expects
            context.streams.err(unicode::shownSafely("tarvo workday：第" + std::to_string(number) + "行" + why) + "\n");
            // A bad line does not stop the run: the following lines are still answered, and only
            // the final status shows it.
            bad = true;
            continue;
        }
        answers += calendar::isoText(*date) + (calendar.isholiday(*date) ? "\t休息日\n" : "\t工作日\n");
        if (answers.size() >= kAnswerBatch) flush();
    }
    // Writes what is left below kAnswerBatch, ahead of the note and any read error, so that
    // answers given before a failure are not lost.
    flush();
    noteWorkedOut(context, workedOut);
    if (!lines.error().empty()) {
        context.streams.err(unicode::shownSafely("tarvo workday：" + lines.error()) + "\n");
        return 2;
    }
    return bad ? 2 : 0;
}

/// The festival dates a notice of `year` is checked against.
Result<calendar::FestivalDates> festivalsOf(int year, Context& context) {
    // Holds a failure only until one of the branches below assigns the real table. The context's
    // own source of festivals is preferred, and the installed file is read only without one.
    Result<std::vector<calendar::FestivalDates>> table = failure("");
    if (context.festivals) {
        table = context.festivals();
    } else {
        const auto& path = context.festivalTable;
        if (path.empty()) return failure("找不到随程序安装的节日日期表，无法核对" + std::to_string(year) + "年的法定节假日");
        const auto text = files::readRegularFile(path, calendar::kMaxFestivalTableBytes);
        if (!text) return failure("节日日期表无法读取（" + text.error() + "），无法核对" + std::to_string(year) + "年的法定节假日");
        table = calendar::readFestivalTable(*text);
    }
    // Reached from both branches, so a table that cannot be used is worded the same wherever it
    // came from.
    if (!table) return failure("节日日期表无法使用（" + table.error() + "），无法核对" + std::to_string(year) + "年的法定节假日");
    for (const auto& row : *table)
        if (row.year == year) return row;
    return failure("节日日期表中没有" + std::to_string(year) + "年，无法核对这一年的法定节假日");
}

/// The notice's text from a file or standard input, bounded before it is held.
Result<std::string> noticeText(const std::string& name, Context& context) {
    if (name == "-") {
        std::string text;
        for (;;) {
            const auto chunk = context.streams.readInput(kReadChunk);
            if (!chunk) return failure(chunk.error());
            if (chunk->empty()) return text;
            // Checked before appending, so `text` never grows past the limit; input of exactly
            // kMaxNoticeBytes is still accepted.
            if (text.size() + chunk->size() > calendar::kMaxNoticeBytes)
                return failure("标准输入的内容超过" + std::to_string(calendar::kMaxNoticeBytes / 1024) + " KiB，不像一份通知");
            text += *chunk;
        }
    }
    const auto path = files::pathFromUtf8(name);
    if (!path) return failure("无法读取通知文件“" + name + "”");
    auto text = files::readRegularFile(*path, calendar::kMaxNoticeBytes);
    if (!text) return failure("通知文件“" + name + "”" + text.error());
    return text;
}

}  // namespace

// Decides which of the three tools is asked for and checks its operands. The options are read from
// args[1] on, as args[0] is the command's name.
int runWorkdayTools(const std::vector<std::string>& args, Context& context) {
    static constexpr OptionRule kOptions[] = {
        {"count", '\0', false},
        {"add", '\0', true},
    };
    const auto read = readOptions(std::span(args).subspan(1), kOptions);
    if (!read) return refuse(context, "workday", read.error());
    const auto* count = read->last("count");
    const auto* add = read->last("add");
    const auto& operands = read->operands;
    const bool fromInput = operands.size() == 1 && operands[0] == "-";
    // Help is left to the caller along with the plain one-date form, hence -1 for both. The
    // caller's own reading knows no options, which works because --count and --add never get past
    // this point to it.
    if (read->help || (!count && !add && !fromInput)) return -1;
    if (count && add) return refuse(context, "workday", "--count 与 --add 不能同时使用");
    int refused = 0;
    if (count) {
        // Past this test the count is not 2, so in the second case there are at least three
        // operands and operands[2] exists.
        if (operands.size() != 2)
            return refuse(context, "workday", operands.size() < 2 ? "--count 需要开始和结束两个日期" : "多余的参数“" + operands[2] + "”");
        const auto from = dateOperand(operands[0], context, &refused);
        if (!from) return refused;
        const auto to = dateOperand(operands[1], context, &refused);
        if (!to) return refused;
        return countWorkdays(*from, *to, context);
    }
    if (add) {
        const auto steps = readStep(add->value);
        if (!steps || std::abs(*steps) > kMaxStep)
            return refuse(context, "workday", "--add 应为-" + std::to_string(kMaxStep) + "到" + std::to_string(kMaxStep) +
                                                  "之间的整数，而不是“" + add->value + "”");
        if (operands.size() > 1) return refuse(context, "workday", "多余的参数“" + operands[1] + "”");
        // Today is the default and is replaced when a date is given.
        calendar::Date start = calendar::dateOf(context.now());
        if (operands.size() == 1) {
            const auto given = dateOperand(operands[0], context, &refused);
            if (!given) return refused;
            start = *given;
        }
        return stepWorkdays(*steps, start, context);
    }
    // Only a lone "-" is left here, as the other forms have returned above.
    return answerDates(context);
}

int runHolidayImport(const std::vector<std::string>& args, Context& context) {
    static constexpr OptionRule kOptions[] = {{"output", 'o', true}};
    const auto read = readOptions(std::span(args).subspan(2), kOptions);
    if (!read) return refuse(context, "holiday import", read.error());
    if (read->help) {
        context.streams.out(commandHelp("holiday"));
        return 0;
    }
    const auto& operands = read->operands;
    if (operands.empty()) return refuse(context, "holiday import", "缺少通知文件（粘贴的文字用 -）");
    if (operands.size() > 1) return refuse(context, "holiday import", "多余的参数“" + operands[1] + "”");
    const auto* output = read->last("output");
    const bool toStandardOutput = output && output->value == "-";

    // For failures of the notice or its output, status 1; mistakes in the arguments go through
    // refuse and give 2.
    const auto fail = [&](const std::string& why) {
        context.streams.err(unicode::shownSafely("tarvo holiday import：" + why) + "\n");
        return 1;
    };
    const auto text = noticeText(operands[0], context);
    if (!text) return fail(text.error());
    const auto notice = calendar::readNotice(*text);
    if (!notice) return fail(notice.error() + "；未导入任何日期");
    // Notices for years before kFirstRuleYear skip this check, and so need no festival table. From
    // that year on, a table that cannot be read stops the import as a missing statutory day does.
    if (notice->year >= calendar::kFirstRuleYear) {
        const auto festivals = festivalsOf(notice->year, context);
        if (!festivals) return fail(festivals.error() + "；未导入任何日期");
        if (const auto missing = calendar::missingStatutoryDay(*notice, *festivals))
            return fail("通知没有给" + calendar::isoText(missing->date) + "放假，而这天是" + std::string(missing->holiday) +
                        "的法定假日；请检查通知的文字，未导入任何日期");
    }
    // What was understood, for the user to check against the notice; beside the calendar's text
    // when that goes to standard output.
    std::string understood;
    for (const auto& h : notice->holidays) understood += unicode::shownSafely(calendar::describeHoliday(h)) + "\n";
    const std::string calendar = calendar::noticeCalendar(*notice);
    // Standard output then carries the calendar alone, so it can be redirected straight into a
    // file.
    if (toStandardOutput) {
        context.streams.err(understood);
        if (!context.streams.out(calendar)) return fail("无法写入标准输出");
        return 0;
    }
    // A notice for 2027 goes to "holidays/2027.ics" unless -o names another file.
    const std::string target = output ? output->value : "holidays/" + std::to_string(notice->year) + ".ics";
    const auto path = files::pathFromUtf8(target);
    if (!path) return fail("无法写入“" + target + "”");
    // Only the default holidays/ folder is made; a folder named with -o must exist.
    if (const auto written = files::writeWholeFile(*path, calendar, !output); !written)
        return fail("无法写入“" + target + "”：" + written.error());
    // Printed only after the write succeeded, so the message never names a file that was not
    // written.
    context.streams.out(understood + unicode::shownSafely("已写入 " + target) + "\n");
    return 0;
}

int runHolidayExport(const std::vector<std::string>& args, Context& context) {
    const auto read = readOptions(std::span(args).subspan(2), {});
    if (!read) return refuse(context, "holiday export", read.error());
    if (read->help) {
        context.streams.out(commandHelp("holiday"));
        return 0;
    }
    const auto& operands = read->operands;
    if (operands.empty()) return refuse(context, "holiday export", "缺少年份");
    if (operands.size() > 1) return refuse(context, "holiday export", "多余的参数“" + operands[1] + "”");
    // The length is tested first, so a shorter number such as "27" is refused and not taken for a
    // year.
    const auto year = operands[0].size() == 4 ? readAsciiDigits(operands[0], 4) : std::nullopt;
    if (!year) return refuse(context, "holiday export", "“" + operands[0] + "”不是年份，请写成四位数字，如 2027");
    const calendar::HolidayCalendar calendar = loadCalendar(context);
    // Tested before anything is written, so an uncovered year leaves standard output empty.
    if (calendar.sourceOf(*year) == Source::Uncovered) {
        context.streams.err("tarvo holiday export：" + uncovered(*year) + "，无法导出\n");
        return 2;
    }
    if (!context.streams.out(calendar::exportHolidayYear(calendar, *year))) {
        context.streams.err("tarvo holiday export：无法写入标准输出\n");
        return 1;
    }
    return 0;
}

}  // namespace tarvo::cli
