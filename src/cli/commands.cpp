/*
 * Takes a command line apart and runs the command it names. One table holds each command's name,
 * help, function and summary, and lookup, help pages and the program's list all read from it. A
 * command reads its options, refuses misuse through refuse with status 2, then does its work
 * through the Context, which supplies the streams, clock, calendar and code maker. Answers and
 * image bytes go to standard output and messages to standard error, and an answer that could not
 * be written turns into status 1.
 */
#include "cli/commands.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <optional>
#include <span>
#include <utility>

#include "cli/batch.h"
#include "cli/calendar_commands.h"
#include "cli/options.h"
#include "cli/replies.h"
#include "fangjia.h"
#include "numbers.h"
#include "picture/picture_io.h"
#include "files/utf8_path.h"
#include "platform/console.h"
#include "qrcode/qr_make.h"
#include "unicode.h"

namespace tarvo::cli {

namespace {

/// Content read from standard input is at most this long (far more than any code holds).
constexpr std::size_t kMaxInputText = 1024 * 1024;

// The help page states the animation's limits in words.
static_assert(picture::kMaxGifFrames == 500 && picture::kMaxAnimationPixels == 16'000'000);

// The ranges and defaults here are plain words, while readCodeOptions tests against constants.
// Only the GIF limits are tied to their constants, by the assertion above; a change to the others
// must be carried over by hand.
const char* const kQrHelp =
    "用法：tarvo qr [选项] [-o 文件] 内容 图片\n"
    "      tarvo qr [选项] --batch 列表\n"
    "\n"
    "生成与菜单 0011 相同的彩色二维码：把图片融入二维码，确认各种拍摄条件下都能识别后才保存。\n"
    "内容为 - 时从标准输入读取（去掉末尾的一个换行）；图片路径可带引号、写成 file:// 网址或以 ~/ 开头。\n"
    "内容须为UTF-8文本；含ASCII以外的字符时二维码标明UTF-8（ECI 26），扫码软件显示的就是输入的文字。\n"
    "不给选项时的设置与菜单 0011 相同：版本1、纠错等级H、彩色、对比度和亮度1.0。\n"
    "\n"
    "选项：\n"
    "  -o 文件            输出的PNG文件，默认 qrimg/myqr.png；为 - 时写到标准输出。符号链接写入其\n"
    "                     目标，FIFO和设备直接写入；文件夹、不存在的文件夹和只读文件在生成前拒绝。\n"
    "                     文件名以 .gif 结尾时输出GIF：图片是GIF动画时生成动态二维码，\n"
    "                     每一帧对应图片的一帧，时长和循环次数不变，各帧的二维码模块完全相同，\n"
    "                     每一帧都单独确认能识别；其他图片生成单帧GIF\n"
    "  --gif              与 -o - 一起使用：向标准输出写GIF而不是PNG\n"
    "  --size 像素        图片边长，用于打印（最大4096）；默认约640。大于默认时按默认大小生成\n"
    "                     并检验，只把最终图片画到这个边长\n"
    "  -l, --level 等级   纠错等级 L、M、Q 或 H，默认 H。等级越低，同样的内容所用模块越少、\n"
    "                     每个模块越大，但能纠正的错误越少，融入的图片要为识别让出更多：\n"
    "                       L 可纠正约7%的码字，图片与原图的相似度约0.43\n"
    "                       M 约15%，相似度约0.47\n"
    "                       Q 约25%，相似度约0.48\n"
    "                       H 约30%，相似度约0.50（纯黑白二维码约0.20）\n"
    "                     各等级的二维码都经过同样的识别检查\n"
    "  -v, --version N    最小版本，1到40，默认1；内容放不下时自动取更大的版本\n"
    "  --mono             黑白二维码，图片取灰度\n"
    "  --contrast 倍数    图片的对比度，以图片的平均灰度为中心拉开或收拢，0.1到10，默认1.0\n"
    "  --brightness 倍数  图片的亮度，各颜色乘以这个倍数，0.1到10，默认1.0\n"
    "                     （两者都在图片融入二维码之前调整，先对比度后亮度，如同修图软件）\n"
    "  --batch 列表       按列表批量生成，列表为 - 时从标准输入读取。每行一个二维码：\n"
    "                     内容<TAB>图片<TAB>输出文件（以 .gif 结尾时输出GIF）；空行跳过，\n"
    "                     列表可为文件、FIFO或管道。以上选项（-o 和 --gif 除外）对每一行都有效。\n"
    "                     两行写同一个输出文件时一个也不生成。各行在所有CPU核心上并行生成，\n"
    "                     同时生成的个数不超出可用内存；内存不足的行在其余完成后单独再试一次。\n"
    "                     每个失败按行号顺序在标准错误占一行，注明行号和原因，最后一行汇总；\n"
    "                     标准错误是终端时显示进度条\n"
    "  --                 其后的参数都不是选项（内容以 - 开头时）\n"
    "  -h, --help         显示本帮助并退出\n"
    "\n"
    "GIF动画最多500帧，画面最大1600万像素；逐帧读取、生成和写入，动画再长也只占用一帧的内存。\n"
    "输出为PNG时（包括菜单 0011），GIF动画只取第一帧。\n"
    "\n"
    "退出状态：0 全部生成；1 有二维码未能生成或无法写入标准输出；2 用法错误（包括超出范围的值）、\n"
    "列表或标准输入无法读取、两行写同一个输出文件；被信号中断时为 128 加信号值，不留下临时文件。\n"
    "例如：tarvo qr -l M --mono --contrast 1.6 -o a.png 'https://example.com' photo.jpg\n"
    "      tarvo qr --batch list.tsv -l Q --brightness 0.8\n";

// The exit statuses listed here are what scripts rely on: runWorkday and runWorkdayTools must keep
// returning them.
const char* const kWorkdayHelp =
    "用法：tarvo workday [日期]\n"
    "      tarvo workday --count 开始 结束\n"
    "      tarvo workday --add N [日期]\n"
    "      tarvo workday -\n"
    "\n"
    "在标准输出打印日期（YYYY-MM-DD，默认今天）是“工作日”还是“休息日”。日历与菜单 0006 相同：\n"
    "法定节假日、调休上班日和周末；放假安排尚未发布的年份按法定节假日推算，并在标准错误说明。\n"
    "\n"
    "  --count 开始 结束  打印从开始到结束（两天都算）共有几个工作日\n"
    "  --add N [日期]     打印日期（默认今天）之后第N个工作日；N为负数时往前数；\n"
    "                     N为0时打印日期本身，是休息日则打印其后第一个工作日\n"
    "  -                  从标准输入逐行读取日期，按原顺序回答“日期<TAB>工作日”或“日期<TAB>休息日”；\n"
    "                     读不懂的行在标准错误注明行号，其余各行照常回答\n"
    "  -h, --help         显示本帮助并退出\n"
    "\n"
    "退出状态：0 工作日（--count、--add 和 - 为成功）；1 休息日；2 不是日期、日历没有那一年，\n"
    "或 - 读到了有问题的行。\n"
    "例如在 cron 里：tarvo workday && backup.sh\n";

// Also the page that `holiday import --help` and `holiday export --help` print, fetched through
// commandHelp.
const char* const kHolidayHelp =
    "用法：tarvo holiday [日期]\n"
    "      tarvo holiday import [-o 文件] 通知\n"
    "      tarvo holiday export 年份\n"
    "\n"
    "打印菜单 0006 显示的内容，不等待：今天是工作日还是休息日、距离下一个节假日还有多久，以及它的放假安排。\n"
    "给出日期（YYYY-MM-DD）时按那一天的 00:00:00 计算；日历文件的问题在标准错误说明。\n"
    "\n"
    "import  读取国务院办公厅的节假日安排通知（从网页复制的文字，存为UTF-8文件；为 - 时从标准输入读取），\n"
    "        逐个节日打印读到的放假和上班日期，把这一年写成日历文件 holidays/年份.ics（在当前目录）。\n"
    "        此后菜单 0006 和各命令都按这份通知计算。有读不懂的节日、或缺少法定假日时不写任何文件。\n"
    "        -o 文件  写到别的文件；为 - 时写到标准输出（读到的内容改在标准错误）\n"
    "export  把一年的放假和调休上班日期以日历文件（.ics，全天事件）的形式打印到标准输出，\n"
    "        可导入日历软件；按法定节假日推算的年份在每个事件中注明\n"
    "\n"
    "退出状态：0 成功；1 通知无法导入；2 用法错误、不是日期，或日历没有那一年。\n";

const char* const kHelpHelp =
    "用法：tarvo help [命令]\n"
    "\n"
    "显示命令的帮助，与 tarvo 命令 --help 相同；不带命令时显示 tarvo --help。\n";

// One row of the command table. The texts are literals, so the pointers and views stay valid for
// the whole run.
struct Command {
    std::string_view name;
    const char* help;
    // Receives the whole argument list with the command's own name at args[0], and returns the
    // program's exit status.
    int (*run)(const std::vector<std::string>& args, Context& context);
    const char* summary;  // its lines in the program's list of commands
};

// Declared ahead because the table needs their addresses, while runHelp in turn searches the
// table.
int runQr(const std::vector<std::string>& args, Context& context);
int runWorkday(const std::vector<std::string>& args, Context& context);
int runHoliday(const std::vector<std::string>& args, Context& context);
int runHelp(const std::vector<std::string>& args, Context& context);

// The order here is the order of the printed list. A new command needs a row here and a larger
// array size.
const std::array<Command, 4> kCommands{{
    {"qr", kQrHelp, runQr, "生成彩色二维码（同菜单 0011），或按列表并行批量生成"},
    {"workday", kWorkdayHelp, runWorkday,
     "某天是工作日还是休息日，以退出状态回答（0 工作日，1 休息日）；\n"
     "也可数两天之间的工作日、往后或往前数N个工作日、逐行回答标准输入中的日期"},
    {"holiday", kHolidayHelp, runHoliday,
     "距离下一个节假日还有多久（同菜单 0006，不等待）；\n"
     "也可导入国务院办公厅的放假通知（import）、导出一年的日历（export）"},
    {"help", kHelpHelp, runHelp, "显示命令的帮助"},
}};

// Exact match on the name; the result points into the static table, so it may be kept. Null when
// no command has that name.
const Command* find(std::string_view name) {
    for (const auto& c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

/// A failure to make a code: its reason may quote a path of any length.
int generationFailed(Context& context, const std::string& reason) {
    // The reason is cut before the fixed words are put in front, so they survive however long it
    // is.
    context.streams.err(unicode::shownSafely("tarvo qr：生成失败：" + unicode::cutForShowing(reason, 2 * kMostEchoed)) + "\n");
    return 1;
}

/// The status of a command whose answer could not be written: a script must not take it for
/// one (a closed pipe, a full disk).
int lostOutput(Context& context, std::string_view command) {
    context.streams.err("tarvo " + std::string(command) + "：无法写入标准输出（读取的一方已关闭？）\n");
    return 1;
}

/// Prints a help page; status 0.
int page(Context& context, std::string_view command, const char* text) {
    return context.streams.out(text) ? 0 : lostOutput(context, command);
}

/// The one optional DATE of workday and holiday, or the refusal's status.
struct DayArgument {
    // Empty when no date was given, which the callers read as today; also empty after a refusal.
    std::optional<calendar::Date> date;
    // 0 while nothing was refused, otherwise the status to return; the message is already printed
    // by then.
    int refused = 0;
    bool help = false;
};

// Reads the arguments without printing help, which it only marks for the caller. Callers test
// `help`, then `refused`, and use `date` last.
DayArgument readDayArgument(const std::vector<std::string>& args, Context& context) {
    const std::string_view name = args.front();
    DayArgument day;
    const auto read = readOptions(std::span(args).subspan(1), {});
    if (!read) {
        day.refused = refuse(context, name, read.error());
        return day;
    }
    if (read->help) {
        day.help = true;
        return day;
    }
    const auto& operands = read->operands;
    if (operands.size() > 1) {
        day.refused = refuse(context, name, "多余的参数“" + operands[1] + "”");
        return day;
    }
    if (operands.size() == 1) {
        day.date = calendar::readIsoDate(operands[0]);
        // The date is empty here just as when none was given. Only `refused` tells them apart, so
        // a caller that skipped it would answer for today instead.
        if (!day.date) day.refused = refuse(context, name, "“" + operands[0] + "”不是日期，请写成 YYYY-MM-DD，如 2027-02-05");
    }
    return day;
}


/// Outside the calendar only weekends would be known: a script is better told than misled. The
/// one refusal of workday and holiday for such a year; true when it was given.
bool refuseUncovered(Context& context, std::string_view command, const calendar::HolidayCalendar& calendar,
                     const calendar::Date& date) {
    // A worked-out year passes: it can be answered, and runWorkday adds its note itself.
    if (calendar.sourceOf(date.year) != calendar::HolidayCalendar::YearSource::Uncovered) return false;
    context.streams.err("tarvo " + std::string(command) + "：节假日日历没有" + std::to_string(date.year) +
                        "年的安排，无法判断" + calendar::isoText(date) + "是否上班\n");
    return true;
}

int runWorkday(const std::vector<std::string>& args, Context& context) {
    // The tools get the arguments first; a negative status means none of them was asked for, and
    // the one-date answer goes on.
    if (const int status = runWorkdayTools(args, context); status >= 0) return status;
    const DayArgument day = readDayArgument(args, context);
    if (day.help) return page(context, "workday", kWorkdayHelp);
    if (day.refused) return day.refused;
    const calendar::Date date = day.date ? *day.date : calendar::dateOf(context.now());
    // Only the year of the date matters here, so a context that can load a single year is asked
    // for just that one.
    const calendar::HolidayCalendar calendar = loadCalendar(context, date.year);
    using Source = calendar::HolidayCalendar::YearSource;
    const Source source = calendar.sourceOf(date.year);
    if (refuseUncovered(context, "workday", calendar, date)) return 2;
    const bool dayOff = calendar.isholiday(date);
    // The answer is written before the status is settled: if it cannot be written, the failure is
    // reported in its place.
    if (!context.streams.out(dayOff ? "休息日\n" : "工作日\n")) return lostOutput(context, "workday");
    // Sent to standard error so that standard output holds nothing but the one-word answer.
    if (source == Source::WorkedOut) {
        context.streams.err(std::to_string(date.year) +
                            "年的放假安排尚未发布，以上按法定节假日推算，调休以国务院办公厅的通知为准\n");
    }
    // A working day is success to the shell, so `tarvo workday && job` runs the job on working
    // days only.
    return dayOff ? 1 : 0;
}

int runHoliday(const std::vector<std::string>& args, Context& context) {
    // Must come before readDayArgument, which would refuse "import" and "export" as bad dates.
    if (args.size() > 1 && args[1] == "import") return runHolidayImport(args, context);
    if (args.size() > 1 && args[1] == "export") return runHolidayExport(args, context);
    const DayArgument day = readDayArgument(args, context);
    if (day.help) return page(context, "holiday", kHolidayHelp);
    if (day.refused) return day.refused;
    // The braces zero the time of day, so a given date is reckoned from 00:00:00; without a date
    // the current time replaces it all.
    platform::LocalDateTime time{};
    if (day.date) {
        time.year = day.date->year;
        time.month = day.date->month;
        time.day = day.date->day;
    } else {
        time = context.now();
    }
    // Loaded without a year, unlike in runWorkday, because the next holiday may fall in a later
    // year than the date.
    const calendar::HolidayCalendar calendar = loadCalendar(context);
    if (refuseUncovered(context, "holiday", calendar, calendar::dateOf(time))) return 2;
    std::string text;
    // Joined into one text so that a single write, with a single check, covers the whole answer.
    for (const auto& line : holidayLines(calendar, time)) text += line + "\n";
    if (!context.streams.out(text)) return lostOutput(context, "holiday");
    return 0;
}

int runHelp(const std::vector<std::string>& args, Context& context) {
    const auto read = readOptions(std::span(args).subspan(1), {});
    if (!read) return refuse(context, "help", read.error());
    if (read->help) return page(context, "help", kHelpHelp);
    const auto& operands = read->operands;
    if (operands.size() > 1) return refuse(context, "help", "多余的参数“" + operands[1] + "”");
    // Alone, "help" is --help, which the program's command line answers.
    if (operands.empty()) return refuse(context, "help", "缺少命令名");
    // Any row of the table will do, so "tarvo help help" prints this command's own page.
    const Command* command = find(operands[0]);
    if (!command) return refuse(context, "help", "没有名为“" + operands[0] + "”的命令");
    return page(context, "help", command->help);
}

/// Reads all of standard input, at most kMaxInputText bytes, one line end at its end dropped.
Result<std::string> readInputText(Streams& streams) {
    std::string text;
    for (;;) {
        const auto chunk = streams.readInput(kReadChunk);
        if (!chunk) return failure(chunk.error());
        if (chunk->empty()) break;
        text += *chunk;
        // Tested after the append, so the text may pass the limit by part of one chunk before it
        // is refused; exactly 1 MiB is accepted.
        if (text.size() > kMaxInputText) return failure("标准输入的内容超过1 MiB");
    }
    // The LF goes before the CR so that both parts of a CR LF are dropped. "abc\r\n" gives "abc",
    // while "abc\n\n" keeps one LF, as only one line end is removed.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

/// The bytes of an open file, a chunk a call, empty at its end.
std::function<Result<std::string>()> chunksOf(std::ifstream& in) {
    // Holds the stream by reference, so the stream must outlive the returned function and the
    // LineReader built on it.
    return [&in]() -> Result<std::string> {
        std::string chunk(kReadChunk, '\0');
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // The last, short read sets eof and fail as well, so testing those would turn the normal
        // end into an error. Only bad() means the reading itself broke.
        if (in.bad()) return failure("读取时出错");
        // Cuts the chunk to the bytes really read. Once the stream is at its end a further call
        // reads 0, and the empty chunk that results tells LineReader to stop.
        chunk.resize(static_cast<std::size_t>(in.gcount()));
        return chunk;
    };
}

/// A factor of the picture's tone: plain decimal digits ("1.6", "0.8", "10"), within range.
std::optional<double> readToneFactor(std::string_view text) {
    // The characters are checked by hand because from_chars would also take "-1", "inf" and "nan".
    // One point at most is allowed, so "1.2.3" is refused, while ".5" and "5." pass.
    if (text.empty() || text.size() > 16) return std::nullopt;
    bool point = false, digit = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return std::nullopt;
        }
    }
    // Catches a lone ".", which gets through the loop without a digit.
    if (!digit) return std::nullopt;
    double value = 0;
    // Independent of the locale, so the decimal mark is a point everywhere. The end is compared
    // below so that a number followed by anything else is refused.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !picture::toneFactorInRange(value))
        return std::nullopt;
    return value;
}

/// What every code of one `tarvo qr` shares, whether one code or a whole list: the symbol's level
/// and smallest version, the picture's tone and the image's side, checked; or the line refusing a
/// value.
Result<qrmaker::QrSettings> readCodeOptions(const ReadOptions& read) {
    qrmaker::QrSettings settings;  // 0011's values where an option is not given
    if (const auto* o = read.last("size")) {
        // Each value is checked before it is stored, and the message quotes the option as it was
        // written, short or long.
        const auto n = readAsciiDigits(o->value, 4);
        if (!n || *n < 1 || *n > qrcode::kMaxSide)
            return failure(o->written + " 应为1到" + std::to_string(qrcode::kMaxSide) + "之间的整数，而不是“" + o->value + "”");
        settings.side = *n;
    }
    if (const auto* o = read.last("level")) {
        // Both cases are listed since the comparison is exact; "HH" or an empty value matches
        // nothing and is refused.
        static constexpr std::pair<std::string_view, qrcode::EcLevel> kLevels[] = {
            {"L", qrcode::EcLevel::L}, {"M", qrcode::EcLevel::M}, {"Q", qrcode::EcLevel::Q}, {"H", qrcode::EcLevel::H},
            {"l", qrcode::EcLevel::L}, {"m", qrcode::EcLevel::M}, {"q", qrcode::EcLevel::Q}, {"h", qrcode::EcLevel::H},
        };
        const auto* found = std::find_if(std::begin(kLevels), std::end(kLevels), [&](const auto& l) { return l.first == o->value; });
        if (found == std::end(kLevels)) return failure(o->written + " 应为 L、M、Q 或 H，而不是“" + o->value + "”");
        settings.level = found->second;
    }
    if (const auto* o = read.last("version")) {
        const auto n = readAsciiDigits(o->value, 2);
        if (!n || *n < 1 || *n > qrcode::kMaxVersion)
            return failure(o->written + " 应为1到" + std::to_string(qrcode::kMaxVersion) + "之间的整数，而不是“" + o->value + "”");
        // A lower bound only: content that does not fit gets a larger version.
        settings.version = *n;
    }
    if (read.last("mono")) settings.colorized = false;
    // Pairs each option name with the address of the field it sets, so both factors share one
    // parser and one message. "--contrast 1.6" stores 1.6 in settings.contrast; an option that is
    // absent leaves its default alone.
    for (auto [name, factor] : {std::pair{"contrast", &settings.contrast}, std::pair{"brightness", &settings.brightness}}) {
        if (const auto* o = read.last(name)) {
            const auto value = readToneFactor(o->value);
            if (!value) return failure(o->written + " 应为0.1到10之间的数，如 1.6，而不是“" + o->value + "”");
            *factor = *value;
        }
    }
    return settings;
}

// Checks the shared settings first, then splits into the batch and the single code. In both,
// conflicts and missing operands are refused before any code is made.
int runQr(const std::vector<std::string>& args, Context& context) {
    static constexpr OptionRule kQrOptions[] = {
        {"output", 'o', true},   {"size", '\0', true},     {"batch", '\0', true},
        {"level", 'l', true},    {"version", 'v', true},   {"mono", '\0', false},
        {"contrast", '\0', true}, {"brightness", '\0', true}, {"gif", '\0', false},
    };
    const auto read = readOptions(std::span(args).subspan(1), kQrOptions);
    if (!read) return refuse(context, "qr", read.error());
    if (read->help) return page(context, "qr", kQrHelp);
    // Read once for both forms, so a value out of range is refused even before the list of a batch
    // is opened.
    auto options = readCodeOptions(*read);
    if (!options) return refuse(context, "qr", options.error());
    std::optional<std::string> output;
    std::optional<std::string> batch;
    if (const auto* o = read->last("output")) output = o->value;
    if (const auto* o = read->last("batch")) batch = o->value;
    const std::vector<std::string>& operands = read->operands;

    const bool gifWanted = read->last("gif") != nullptr;
    if (batch) {
        // These options describe one output, whereas each line of a list names its own; operands
        // have no place either, since the list holds the content and pictures.
        if (gifWanted) return refuse(context, "qr", "--batch 与 --gif 不能同时使用：以 .gif 结尾的输出文件自动生成GIF");
        if (output) return refuse(context, "qr", "--batch 与 -o 不能同时使用：输出文件写在列表里");
        if (!operands.empty()) return refuse(context, "qr", "--batch 之外多余的参数“" + operands.front() + "”");
        if (*batch == "-") {
            const auto fromInput = [&context] {
                return LineReader([&context] { return context.streams.readInput(kReadChunk); });
            };
            // Standard input cannot be started over, so `false` makes the batch keep its lines
            // from the first reading.
            return runBatch(fromInput, false, *options, context);
        }
        const auto named = files::pathFromUtf8(*batch);
        if (!named) return refuse(context, "qr", "无法读取列表“" + *batch + "”");
        const std::filesystem::path& path = *named;
        // Whatever a shell hands over is read: a file, a FIFO, <(…) as /dev/fd/63, a device.
        std::error_code ec;
        // The error_code form does not throw when the lookup fails; the status it then returns
        // goes through the two tests below.
        const auto status = std::filesystem::status(path, ec);
        if (std::filesystem::is_directory(status)) return refuse(context, "qr", "列表“" + *batch + "”是一个文件夹");
        if (!std::filesystem::exists(status)) return refuse(context, "qr", "找不到列表文件“" + *batch + "”");
        // A regular file is read twice, so a list of any length is never held whole; a pipe
        // once, kept from its first reading.
        const bool rereadable = std::filesystem::is_regular_file(status);
        // Shared by the readers made below, which refer to it, so it has to live until runBatch
        // returns.
        std::ifstream file;
        const auto fromFile = [&] {
            // For the second pass: the first one left the stream at its end with its flags set, so
            // it is closed, cleared and opened again from the first byte.
            file.close();
            file.clear();
            file.open(path, std::ios::binary);
            return LineReader(chunksOf(file));
        };
        // Opened before runBatch so that a list that cannot be read is refused here as a usage
        // error.
        file.open(path, std::ios::binary);
        if (!file.is_open()) return refuse(context, "qr", "无法读取列表“" + *batch + "”");
        bool first = true;
        // The first call uses the stream already open, and only later ones reopen it. Opening a
        // FIFO a second time could lose what its writer has already sent, so it must be read
        // through this first opening.
        const auto fromList = [&] {
            if (first) {
                first = false;
                return LineReader(chunksOf(file));
            }
            return fromFile();
        };
        return runBatch(fromList, rereadable, *options, context);
    }

    if (operands.size() < 2) return refuse(context, "qr", operands.empty() ? "缺少内容和图片" : "缺少图片");
    if (operands.size() > 2) return refuse(context, "qr", "多余的参数“" + operands[2] + "”");
    // Only an exact "-" means standard output; without -o the code goes to a file.
    const bool toStandardOutput = output && *output == "-";
    // A file's name says its format; --gif is for standard output, which has none.
    if (gifWanted && !toStandardOutput && !(output && qrcode::wantsGif(*output)))
        return refuse(context, "qr", "--gif 只能与 -o - 一起使用（输出文件名以 .gif 结尾时自动生成GIF）");
    // An image's bytes would only garble a terminal.
    if (toStandardOutput && context.streams.outIsTerminal())
        return refuse(context, "qr", gifWanted ? "标准输出是终端，不写入GIF图片；请重定向到文件或管道"
                                               : "标准输出是终端，不写入PNG图片；请重定向到文件或管道");

    // `options` is given up here; the batch branch, which also needs it, has returned by now.
    qrmaker::QrSettings settings = std::move(*options);
    settings.words = operands[0];
    // Read only now, after the refusals above, so that a usage mistake does not first wait for
    // input.
    if (operands[0] == "-") {
        auto text = readInputText(context.streams);
        if (!text) return refuse(context, "qr", text.error());
        settings.words = std::move(*text);
    }
    settings.picture = operands[1];
    // Without a file name the settings keep their default saveName.
    if (output && !toStandardOutput) settings.saveName = *output;
    // Without -o the code goes where 0011 puts it, and like 0011 the command makes that folder.
    settings.makeFolder = !output;

    if (toStandardOutput && gifWanted) {
        bool outFailed = false;
        const auto made = context.qr.generateGif(settings, [&context, &outFailed](std::string_view bytes) {
            // Once a write has failed the flag stays set and nothing more is written, so no later
            // piece can follow a gap. The false returned asks the generator to stop.
            outFailed = outFailed || !context.streams.out(bytes);
            return !outFailed;
        });
        // Tested before `made`, because stopping the generator may make it report a failure too,
        // and the lost output is the true cause.
        if (outFailed) return lostOutput(context, "qr");
        if (!made) return generationFailed(context, made.error());
        return 0;
    }
    if (toStandardOutput) {
        // The PNG is complete in memory before the first byte is written, so a failed generation
        // leaves standard output empty.
        const auto png = context.qr.generatePng(settings);
        if (!png) return generationFailed(context, png.error());
        if (!context.streams.out(*png)) return lostOutput(context, "qr");
        return 0;
    }
    if (const auto made = context.qr.generate(settings); !made) return generationFailed(context, made.error());
    return 0;
}

// The real streams of the process. The flag passed to the platform calls picks the stream: false
// for standard output, true for standard error.
class StandardStreams final : public Streams {
public:
    bool out(std::string_view bytes) override { return platform::writeStandardStream(bytes, false); }
    bool err(std::string_view text) override { return platform::writeStandardStream(text, true); }
    Result<std::string> readInput(std::size_t most) override { return platform::readStandardInput(most); }
    bool outIsTerminal() const override { return platform::standardStreamIsTerminal(false); }
    bool errIsTerminal() const override { return platform::standardStreamIsTerminal(true); }
};

}  // namespace

// Shortens only the text between “ and ”, where messages quote what the user typed, and copies the
// rest unchanged. A long argument therefore cannot push the explanation out of sight.
std::string withArgumentsCut(std::string_view line) {
    static constexpr std::string_view kOpen = "“";
    static constexpr std::string_view kClose = "”";
    std::string out;
    for (;;) {
        const auto open = line.find(kOpen);
        // Without an opening mark `close` becomes npos too, so the single test below covers a
        // missing opening and a missing closing mark alike.
        const auto close = open == std::string_view::npos ? open : line.find(kClose, open + kOpen.size());
        if (close == std::string_view::npos) break;
        out += line.substr(0, open + kOpen.size());
        out += unicode::cutForShowing(line.substr(open + kOpen.size(), close - open - kOpen.size()), kMostEchoed);
        out += kClose;
        // Drops the part already copied, so the next search starts behind the closing mark. The
        // mark is several bytes long in UTF-8, hence the use of its size.
        line.remove_prefix(close + kClose.size());
    }
    return out += line;
}

// Prints one line and returns 2, so callers can return the call itself. With command "qr" and line
// "缺少图片" it prints "tarvo qr：缺少图片；用法见 tarvo qr --help"; an empty command leaves just the program's
// name.
int refuse(Context& context, std::string_view command, const std::string& line) {
    const std::string prefix = command.empty() ? "tarvo" : "tarvo " + std::string(command);
    context.streams.err(unicode::shownSafely(prefix + "：" + withArgumentsCut(line)) + "；用法见 " + prefix + " --help\n");
    return 2;
}

// Loads the whole calendar unless a year is given and the context can load by year. Problems found
// while loading are shown on standard error but do not stop the command, which goes on with what
// was loaded.
calendar::HolidayCalendar loadCalendar(Context& context, std::optional<int> year) {
    calendar::LoadedCalendar loaded =
        year && context.calendarOfYear ? context.calendarOfYear(*year) : context.calendar();
    for (const auto& m : loaded.messages) context.streams.err(unicode::shownSafely(m) + "\n");
    return std::move(loaded.calendar);
}

bool isCommand(std::string_view name) { return find(name) != nullptr; }

// "help" with anything after it is an ordinary command; only the bare word stands for the
// program's general help.
bool asksGeneralHelp(const std::vector<std::string>& args) { return args.size() == 1 && args.front() == "help"; }

// The general help is left out although "help" is in the table, because runHelp refuses to run
// without an operand.
bool runsCommand(const std::vector<std::string>& args) {
    return !args.empty() && isCommand(args.front()) && !asksGeneralHelp(args);
}

// An empty list is handled as an unknown command with an empty name, so front() is never called on
// it.
int runCommand(const std::vector<std::string>& args, Context& context) {
    const Command* command = args.empty() ? nullptr : find(args.front());
    if (!command) return refuse(context, "", "无法识别的命令“" + (args.empty() ? std::string() : args.front()) + "”");
    return command->run(args, context);
}

// Copies the page; an unknown name gives an empty string instead of an error.
std::string commandHelp(std::string_view name) {
    const Command* command = find(name);
    return command ? command->help : std::string();
}

std::string commandSummary() {
    // Each name in a column of ten, the lines that go on under the first.
    constexpr std::size_t kColumn = 10;
    std::string text = "命令（tarvo help 命令 显示其帮助）：\n";
    for (const Command& c : kCommands) {
        std::string_view lines = c.summary;
        // The subtraction is unsigned, so a name longer than kColumn would wrap to a huge count.
        // "qr" gets 8 spaces, which puts its summary at column 12 after the two leading ones.
        std::string lead = "  " + std::string(c.name) + std::string(kColumn - c.name.size(), ' ');
        for (;;) {
            const auto end = lines.find('\n');
            // For the last line `end` is npos, and substr then takes everything that is left.
            text += lead + std::string(lines.substr(0, end)) + "\n";
            if (end == std::string_view::npos) break;
            lines.remove_prefix(end + 1);
            // The 12 spaces match the width of the first lead, so continued lines stand under the
            // first.
            lead = std::string(2 + kColumn, ' ');
        }
    }
    return text;
}

// Made on the first call and kept until the program ends, so the reference may be stored in a
// Context.
Streams& standardStreams() {
    static StandardStreams streams;
    return streams;
}

}  // namespace tarvo::cli
