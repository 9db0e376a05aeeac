/*
 * Runs the qr, workday, holiday and help commands in-process through cli::runCommand and checks
 * the exit status, standard output and standard error of each run. A Fixture joins in-memory
 * streams, a recording QR generator, a fixed clock and the shipped calendars into the cli::Context
 * that the commands work from. Two further generators force a finishing order and a shortage of
 * memory to test the batch's threads. The line reader and the choice of how many codes to make at
 * once are also called directly. Tests that touch files do so inside a scratch working directory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "calendar/holiday_file.h"
#include "cli/batch.h"
#include "cli/budget.h"
#include "cli/commands.h"
#include "fangjia.h"
#include "scratch.h"

namespace tarvo {
namespace {

// Standard streams held in memory. Output and errors pile up over successive runs on the same
// object, so a test that runs two commands searches the text of both. Input is consumed from the
// front as it is read.
class FakeStreams final : public cli::Streams {
public:
    std::string output;
    std::string errors;
    std::string input;
    std::size_t chunk = 3;  // input handed over a few bytes at a time, as a pipe may
    bool outTerminal = false;
    bool errTerminal = false;
    bool inputBroken = false;  // standard input fails once its bytes are read
    bool out(std::string_view bytes) override { return output.append(bytes), true; }
    bool err(std::string_view text) override { return errors.append(text), true; }
    Result<std::string> readInput(std::size_t most) override {
        if (inputBroken && input.empty()) return failure("标准输入是一个文件夹，无法读取");
        // The smallest of the caller's limit, the chunk size and what is left. Once the input is
        // used up this gives an empty string, which stands for the end of input. With a chunk of
        // 3, lines and multi-byte characters can arrive split over several reads.
        const std::string next = input.substr(0, std::min({most, chunk, input.size()}));
        input.erase(0, next.size());
        return next;
    }
    bool outIsTerminal() const override { return outTerminal; }
    bool errIsTerminal() const override { return errTerminal; }
};

/// Called from the batch's threads: records under a lock; "missing.png" is not there.
class ThreadSafeQr final : public qrmaker::QrGenerator {
public:
    // Filled in whatever order the threads arrive, so tests of a batch compare it as a set. Tests
    // read it without the lock, after run() has returned.
    std::vector<qrmaker::QrSettings> calls;
    // The call is recorded before the failure is decided, so a picture that is not there still
    // leaves its entry in calls.
    Result<void> generate(const qrmaker::QrSettings& s) override {
        const std::lock_guard lock(mutex_);
        calls.push_back(s);
        if (s.picture == "missing.png") return failure("找不到图片：missing.png");
        return {};
    }
    // The "PNG:" and "GIF:" prefixes show in the output which of the two functions made the bytes,
    // and the words after them show which text was asked for.
    Result<std::string> generatePng(const qrmaker::QrSettings& s) override {
        const std::lock_guard lock(mutex_);
        calls.push_back(s);
        return "PNG:" + s.words;
    }
    Result<void> generateGif(const qrmaker::QrSettings& s, const picture::ByteSink& write) override {
        const std::lock_guard lock(mutex_);
        calls.push_back(s);
        // The bytes go out through the caller's sink instead of being returned, and a sink that
        // answers false becomes a failure of the whole code.
        if (!write("GIF:" + s.words)) return failure("无法写入");
        return {};
    }

private:
    std::mutex mutex_;
};

/// The festival date table shipped beside the calendars.
Result<std::vector<calendar::FestivalDates>> festivalTableBesideShipped() {
    // Opened in binary so that line ends reach the parser unchanged on Windows too. A file that
    // cannot be opened yields empty text here, and it is left to readFestivalTable to judge that.
    std::ifstream in(std::filesystem::path(TARVO_SHIPPED_HOLIDAYS) / calendar::kFestivalTableName, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return calendar::readFestivalTable(text.str());
}

// Just the shipped folder is listed, so a holidays folder in the working directory has no say in
// the answers unless a test replaces the context's calendar functions.
calendar::CalendarFolders shippedFolders() {
    return calendar::CalendarFolders{{TARVO_SHIPPED_HOLIDAYS},
                                     std::filesystem::path(TARVO_SHIPPED_HOLIDAYS) / calendar::kFestivalTableName};
}

// One command run's whole surroundings. The context refers to streams and qr and its clock
// captures this, so those members are declared before it and the object must stay where it was
// built. The mutex inside qr already rules out copying.
struct Fixture {
    FakeStreams streams;
    ThreadSafeQr qr;
    // A Monday inside the Spring Festival break of 2027-02-05 to 2027-02-13. As it is not a
    // weekend, a "day off" answer for today has to come from the calendar and not from the
    // weekday.
    platform::LocalDateTime time{2027, 2, 8, 9, 30, 0, 0};
    // The clock returns the member time whenever it is called, so a test may set time before
    // running a command.
    cli::Context context{streams, qr, [this] { return time; },
                         [] { return calendar::loadHolidayCalendar(shippedFolders()); },
                         4,
                         [](int year) { return calendar::loadHolidayCalendarFor(shippedFolders(), year); },
                         festivalTableBesideShipped};
    int run(const std::vector<std::string>& args) { return cli::runCommand(args, context); }
};

// The status carries the answer, so a shell script can branch on it: 0 for a working day, 1 for a
// day off, 2 when the question is refused.
TEST(Commands, WorkdayAnswersInItsStatus) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string inErr;  // part of standard error; "" for none at all
    };
    // Three kinds of year appear: published ones answer with nothing on standard error, 2030
    // answers from the statutory festivals with a note beside it, and 2101 is refused. Dates must
    // be ten ASCII characters, so 2027-2-5 and full-width digits are refused. After "--" with no
    // date, today is meant, as with no argument.
    const Case cases[] = {
        {{"workday", "2027-02-05"}, 1, "休息日\n", ""},  // Spring Festival
        {{"workday", "2027-01-31"}, 0, "工作日\n", ""},  // a Sunday worked for it
        {{"workday", "2027-02-15"}, 0, "工作日\n", ""},
        {{"workday"}, 1, "休息日\n", ""},              // today, in the break
        {{"workday", "2030-10-02"}, 1, "休息日\n", "2030年的放假安排尚未发布，以上按法定节假日推算"},
        {{"workday", "2030-10-09"}, 0, "工作日\n", "按法定节假日推算"},
        {{"workday", "2101-06-04"}, 2, "", "tarvo workday：节假日日历没有2101年的安排，无法判断2101-06-04是否上班"},
        {{"workday", "2019-04-28"}, 0, "工作日\n", ""},  // a published year before the built-in one
        {{"workday", "2010-02-20"}, 0, "工作日\n", ""},
        {{"workday", "2010-02-19"}, 1, "休息日\n", ""},
        {{"workday", "2021-04-25"}, 0, "工作日\n", ""},
        {{"workday", "2027-02-30"}, 2, "", "“2027-02-30”不是日期"},
        {{"workday", "2027-2-5"}, 2, "", "不是日期"},
        {{"workday", "２０２７-02-05"}, 2, "", "不是日期"},
        {{"workday", "2027-02-05", "x"}, 2, "", "多余的参数“x”"},
        {{"workday", "--soon"}, 2, "", "无法识别的选项“--soon”"},
        {{"workday", "--", "2027-01-05"}, 0, "工作日\n", ""},
        {{"workday", "--"}, 1, "休息日\n", ""},
    };
    for (const auto& c : cases) {
        // A new fixture for each case, since the streams keep what earlier runs wrote.
        Fixture f;
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "today");
        EXPECT_EQ(f.run(c.args), c.status);
        EXPECT_EQ(f.streams.output, c.out);
        // An empty inErr has to be handled apart: find("") matches in any text, so the search
        // below would pass whatever had been written.
        if (c.inErr.empty()) {
            EXPECT_EQ(f.streams.errors, "");
        } else {
            EXPECT_NE(f.streams.errors.find(c.inErr), std::string::npos) << f.streams.errors;
        }
        // A refusal is one line.
        if (c.status == 2) {
            EXPECT_EQ(std::count(f.streams.errors.begin(), f.streams.errors.end(), '\n'), 1);
        }
    }
}

// The expected text is built with holidayLines, so the command has to print exactly what that
// function gives for the same moment. The literal line checked afterwards keeps the test from
// passing on two equally empty answers.
TEST(Commands, HolidayPrintsTheScreensLinesAtMidnightOfTheDate) {
    Fixture f;
    EXPECT_EQ(f.run({"holiday", "2027-01-20"}), 0);
    const auto lines = holidayLines(f.context.calendar().calendar, {2027, 1, 20, 0, 0, 0, 0});
    std::string expected;
    for (const auto& line : lines) expected += line + "\n";
    EXPECT_EQ(f.streams.output, expected);
    EXPECT_NE(expected.find("距离下一个节假日2027-02-05还差17天0小时0分0秒"), std::string::npos) << expected;
    // Without a date the fixture's clock is used, which lies inside the break, so the screen's
    // "day off today" wording must appear.
    Fixture now;
    EXPECT_EQ(now.run({"holiday"}), 0);
    EXPECT_NE(now.streams.output.find("今天是休息日"), std::string::npos) << now.streams.output;
    Fixture bad;
    EXPECT_EQ(bad.run({"holiday", "tomorrow"}), 2);
    EXPECT_EQ(bad.streams.output, "");
}

// 2101 is the first year past the calendar's last, 2100. The two messages may differ just in the
// command's name at the front, so a script or a reader meets one wording for one cause.
TEST(Commands, AYearOutsideTheCalendarIsOneAnswerForBothCommands) {
    Fixture holiday, workday;
    EXPECT_EQ(holiday.run({"holiday", "2101-01-01"}), 2);
    EXPECT_EQ(workday.run({"workday", "2101-01-01"}), 2);
    EXPECT_EQ(holiday.streams.output, "");
    const std::string message = "节假日日历没有2101年的安排，无法判断2101-01-01是否上班\n";
    EXPECT_EQ(holiday.streams.errors, "tarvo holiday：" + message);
    EXPECT_EQ(workday.streams.errors, "tarvo workday：" + message);
}

// A command's page can be asked for as "help NAME" or "NAME --help". Both must print what
// commandHelp returns, and help itself has a page too. An unknown name is quoted back and gives
// status 2.
TEST(Commands, HelpIsTheSamePageBothWays) {
    for (const std::string name : {"qr", "workday", "holiday", "help"}) {
        Fixture byHelp, byOption;
        EXPECT_EQ(byHelp.run({"help", name}), 0);
        EXPECT_EQ(byOption.run({name, "--help"}), 0);
        EXPECT_EQ(byHelp.streams.output, byOption.streams.output) << name;
        EXPECT_EQ(byHelp.streams.output, cli::commandHelp(name));
        EXPECT_NE(byHelp.streams.output.find("用法：tarvo " + name), std::string::npos) << name;
    }
    Fixture unknown;
    EXPECT_EQ(unknown.run({"help", "qrcode"}), 2);
    EXPECT_NE(unknown.streams.errors.find("“qrcode”"), std::string::npos);
}

TEST(Commands, QrUsageErrorsAreOneLineAndStatusTwo) {
    // Values just outside a range stand here and their accepted neighbours in the edges case
    // further down: size 4097 against 4096, version 41 against 40, contrast 0.09 against 0.1.
    // Numbers must be plain decimals, so 1e0, nan and a lone point are refused. A list file that
    // cannot be found also counts as a usage error.
    const std::vector<std::string> cases[] = {
        {"qr"},
        {"qr", "only text"},
        {"qr", "a", "b", "c"},
        {"qr", "-o"},
        {"qr", "--size", "0", "a", "b"},
        {"qr", "--size", "4097", "a", "b"},
        {"qr", "--size", "big", "a", "b"},
        {"qr", "--colour", "a", "b"},
        {"qr", "--batch", "list", "-o", "x.png"},
        {"qr", "--batch", "list", "extra"},
        {"qr", "--batch", "no such list"},
        {"qr", "a", "\x1b[2Jb", "c"},
        {"qr", "--gif", "a", "pic.gif"},               // the default output is a PNG
        {"qr", "--gif", "-o", "x.png", "a", "pic.gif"},
        {"qr", "--gif", "--batch", "list"},
        {"qr", "-l", "X", "a", "b"},
        {"qr", "--level", "HH", "a", "b"},
        {"qr", "-l", "", "a", "b"},
        {"qr", "-v", "0", "a", "b"},
        {"qr", "-v", "41", "a", "b"},
        {"qr", "--version=4a", "a", "b"},
        {"qr", "--contrast", "0", "a", "b"},
        {"qr", "--contrast", "10.01", "a", "b"},
        {"qr", "--contrast", "0.09", "a", "b"},
        {"qr", "--brightness", "-1", "a", "b"},
        {"qr", "--brightness", "1e0", "a", "b"},
        {"qr", "--brightness", "nan", "a", "b"},
        {"qr", "--brightness", ".", "a", "b"},
        {"qr", "--mono=yes", "a", "b"},
        {"qr", "--batch", "-", "-v", "99"},
    };
    for (const auto& args : cases) {
        Fixture f;
        SCOPED_TRACE(args.back());
        EXPECT_EQ(f.run(args), 2);
        EXPECT_EQ(f.streams.output, "");
        // A refusal has to come before any work: the generator must not have been called at all,
        // and standard output stays empty.
        EXPECT_TRUE(f.qr.calls.empty());
        EXPECT_EQ(std::count(f.streams.errors.begin(), f.streams.errors.end(), '\n'), 1) << f.streams.errors;
        // rfind with position 0 can match nowhere but at the start, so this asks whether the
        // message begins with the command's name.
        EXPECT_EQ(f.streams.errors.rfind("tarvo qr：", 0), 0u) << f.streams.errors;
        // One case passes an argument holding ESC. Whatever the message echoes must not carry the
        // raw byte to the terminal.
        EXPECT_EQ(f.streams.errors.find('\x1b'), std::string::npos);
    }
    // PNG bytes are not written to a terminal.
    Fixture terminal;
    // The same fixture serves both runs, so the search for the GIF wording goes over the messages
    // of the PNG run as well.
    terminal.streams.outTerminal = true;
    EXPECT_EQ(terminal.run({"qr", "-o", "-", "a", "pic.png"}), 2);
    EXPECT_EQ(terminal.run({"qr", "-o", "-", "--gif", "a", "pic.gif"}), 2);
    EXPECT_NE(terminal.streams.errors.find("不写入GIF图片"), std::string::npos);
    EXPECT_TRUE(terminal.qr.calls.empty());
}

TEST(Commands, QrWritesAGifToStandardOutputWhenAsked) {
    // With "-o -" and --gif the bytes must come from generateGif and reach standard output through
    // its sink. The "GIF:" prefix proves that path, since generatePng would have left "PNG:".
    Fixture piped;
    EXPECT_EQ(piped.run({"qr", "-o", "-", "--gif", "https://example.com/1", "动图.gif"}), 0);
    EXPECT_EQ(piped.streams.output, "GIF:https://example.com/1");
    ASSERT_EQ(piped.qr.calls.size(), 1u);
    EXPECT_EQ(piped.qr.calls[0].picture, "动图.gif");
    // A file's name picks its format itself; --gif may say it again.
    Fixture named;
    // The extension is accepted in capitals, and the name is passed on unchanged. Standard output
    // stays empty because the code goes to the named file.
    EXPECT_EQ(named.run({"qr", "--gif", "-o", "out/A.GIF", "x", "动图.gif"}), 0);
    ASSERT_EQ(named.qr.calls.size(), 1u);
    EXPECT_EQ(named.qr.calls[0].saveName, "out/A.GIF");
    EXPECT_EQ(named.streams.output, "");
}

TEST(Commands, QrMakesWhatTheMenuMakesWhereItIsAsked) {
    Fixture file;
    EXPECT_EQ(file.run({"qr", "--size", "1200", "-o", "out/a.png", "https://example.com/路径", "~/photo.jpg"}), 0);
    ASSERT_EQ(file.qr.calls.size(), 1u);
    const auto& made = file.qr.calls[0];
    // A default-built QrSettings serves as the reference, so version, level and output name are
    // compared with whatever the defaults are and not with copies of them written here.
    const qrmaker::QrSettings menu;  // the settings 0011 gives
    EXPECT_EQ(made.words, "https://example.com/路径");
    EXPECT_EQ(made.picture, "~/photo.jpg");  // handed over as typed: the generator takes it as 0011 does
    EXPECT_EQ(made.saveName, "out/a.png");
    EXPECT_EQ(made.side, 1200);
    EXPECT_EQ(made.version, menu.version);
    EXPECT_EQ(made.level, menu.level);

    // The options of the settings table, each as asked, the value given last winning.
    Fixture asked;
    // The spellings are mixed on purpose: a value apart, joined to a short option (-v5) and after
    // an equals sign. The level is given twice, M and then a lower-case q, and the result must be
    // Q.
    EXPECT_EQ(asked.run({"qr", "-l", "M", "-v5", "--mono", "--contrast=1.6", "--brightness", "0.8", "--level", "q",
                         "a", "pic.png"}),
              0)
        << asked.streams.errors;
    ASSERT_EQ(asked.qr.calls.size(), 1u);
    EXPECT_EQ(asked.qr.calls[0].level, qrcode::EcLevel::Q);
    EXPECT_EQ(asked.qr.calls[0].version, 5);
    EXPECT_FALSE(asked.qr.calls[0].colorized);
    EXPECT_DOUBLE_EQ(asked.qr.calls[0].contrast, 1.6);
    EXPECT_DOUBLE_EQ(asked.qr.calls[0].brightness, 0.8);
    // Without them, the table's values, as 0011 asks.
    EXPECT_TRUE(made.colorized);
    EXPECT_EQ(made.contrast, 1.0);
    EXPECT_EQ(made.brightness, 1.0);
    Fixture edges;
    // The outermost accepted values, which are refused one step further out in the usage test:
    // version 40, contrast 0.1, brightness 10 and size 4096.
    EXPECT_EQ(edges.run({"qr", "-v", "40", "-l", "L", "--contrast", "0.1", "--brightness", "10", "--size", "4096", "a",
                         "pic.png"}),
              0)
        << edges.streams.errors;
    EXPECT_EQ(edges.qr.calls.at(0).side, 4096);
    EXPECT_EQ(edges.qr.calls.at(0).version, 40);
    EXPECT_EQ(edges.qr.calls.at(0).contrast, 0.1);
    EXPECT_EQ(edges.qr.calls.at(0).brightness, 10.0);

    Fixture piped;
    // A text of "-" is read from standard input. The line end after it is dropped, CR and LF both,
    // or it would become part of the code: the generator has to see 你好 alone.
    piped.streams.input = "你好\r\n";
    EXPECT_EQ(piped.run({"qr", "-o", "-", "-", "pic.png"}), 0);
    EXPECT_EQ(piped.streams.output, "PNG:你好");
    EXPECT_EQ(piped.streams.errors, "");

    Fixture byDefault;
    // After "--" a text may begin with a dash without being read as an option. No output is named
    // here, so the default name is expected.
    EXPECT_EQ(byDefault.run({"qr", "--", "-dash first", "pic.png"}), 0);
    EXPECT_EQ(byDefault.qr.calls.at(0).words, "-dash first");
    EXPECT_EQ(byDefault.qr.calls.at(0).saveName, menu.saveName);

    Fixture failing;
    // Status 1 and not 2: the command line was well formed and the work itself failed.
    EXPECT_EQ(failing.run({"qr", "x", "missing.png"}), 1);
    EXPECT_EQ(failing.streams.errors, "tarvo qr：生成失败：找不到图片：missing.png\n");
}

TEST(Commands, BatchMakesEveryGoodLineAndNamesTheBadOnes) {
    for (const bool terminal : {false, true}) {
        Fixture f;
        f.streams.errTerminal = terminal;
        f.streams.input =
            "one\tpic.png\tout/1.png\n"
            "two\tpic.png\tout/2.png\r\n"
            "three\tmissing.png\tout/3.png\n"
            "\n"
            "四\tpic.png\tout/4.png\n"
            "five\tpic.png\n"
            "six\tpic.png\t-\n"
            "seven\tpic.png\tout/7.png\n"
            "eight\tpic.png\tout/8.png";  // no line end
        // The options after the list hold for every line of it.
        EXPECT_EQ(f.run({"qr", "--size", "800", "--batch", "-", "-l", "M", "--mono", "-v", "3", "--contrast", "2"}), 1);
        // A set, because four workers may call the generator in any order.
        std::set<std::string> outputs;
        for (const auto& c : f.qr.calls) {
            outputs.insert(c.saveName);
            EXPECT_EQ(c.side, 800);
            EXPECT_EQ(c.level, qrcode::EcLevel::M);
            EXPECT_EQ(c.version, 3);
            EXPECT_FALSE(c.colorized);
            EXPECT_EQ(c.contrast, 2.0);
            EXPECT_EQ(c.brightness, 1.0);
        }
        EXPECT_EQ(outputs, (std::set<std::string>{"out/1.png", "out/2.png", "out/3.png", "out/4.png", "out/7.png", "out/8.png"}));
        // The failures in line order, then the sum, whatever order the codes finish in.
        const std::string told = "第3行：找不到图片：missing.png\n第6行：应为三列：内容、图片、输出文件，以制表符分隔\n"
                                 "第7行：批量生成时输出文件不能是 -\n";
        std::string errors = f.streams.errors;
        if (terminal) {
            // Without the bar's drawing: everything up to each line's last carriage return.
            std::string plain;
            std::size_t at = 0;
            while (at < errors.size()) {
                const auto lf = errors.find('\n', at);
                // The piece keeps its line feed, so joining what follows the last carriage return
                // rebuilds whole lines. "bar\rtext\n" becomes "text\n", and a line without a
                // carriage return is kept as it is.
                const std::string line = errors.substr(at, lf == std::string::npos ? std::string::npos : lf + 1 - at);
                const auto cr = line.rfind('\r');
                plain += cr == std::string::npos ? line : line.substr(cr + 1);
                at = lf == std::string::npos ? errors.size() : lf + 1;
            }
            errors = plain;
        }
        EXPECT_NE(errors.find(told), std::string::npos) << errors;
        EXPECT_TRUE(errors.ends_with("\n共8行：生成5个，失败3个\n")) << errors;
        // The bar only on a terminal, ending with every line that holds a code counted.
        EXPECT_EQ(f.streams.errors.find("8/8") != std::string::npos, terminal) << f.streams.errors;
        EXPECT_EQ(f.streams.output, "");
    }
    // A list with no lines is no failure: the status is 0 and the sum is still printed.
    Fixture empty;
    EXPECT_EQ(empty.run({"qr", "--batch", "-"}), 0);
    EXPECT_EQ(empty.streams.errors, "共0行：生成0个，失败0个\n");
}

TEST(Commands, ListLinesAreReadWholeAcrossChunksAndBoundedInLength) {
    const std::string longLine(cli::kMaxListLine + 1, 'x');
    // The breaks fall inside lines on purpose. "ab" and "c" must join to "abc", the two line feeds
    // in a row give an empty line, and the long line is one byte over the limit and split over two
    // chunks.
    const std::vector<std::string> chunks{"ab", "c\n\nd", "e\n" + longLine.substr(0, 10), longLine.substr(10) + "\nlast"};
    std::size_t next = 0;
    // The source returns an empty string once the chunks are used up, which the reader takes as
    // the end of input.
    cli::LineReader reader([&] { return next < chunks.size() ? chunks[next++] : std::string(); });
    std::vector<platform::InputLine> got;
    while (auto line = reader.line()) got.push_back(*line);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].text, "abc");
    EXPECT_EQ(got[1].text, "");
    EXPECT_EQ(got[2].text, "de");
    EXPECT_TRUE(got[3].tooLong);
    EXPECT_EQ(got[3].text, "");  // the long line is not kept
    // The line after an overlong one must come through whole, which shows that the reader skipped
    // to the right line feed. It also has no line end of its own, so the end of input has to close
    // it.
    EXPECT_EQ(got[4].text, "last");
    EXPECT_FALSE(got[4].tooLong);
}

TEST(Commands, ListLinesDropTheByteOrderMarkAndEitherLineEnd) {
    // The byte-order mark is split over the first two chunks, so the reader cannot decide from the
    // first chunk alone. "hello\r\n\r\n" followed by "\n" makes two empty lines, one ended by CR
    // LF and one by LF.
    const std::vector<std::string> chunks{"\xEF\xBB", "\xBFhello\r\n\r\n", "\nnext\r\n", "\xEF\xBB\xBFkept"};
    std::size_t next = 0;
    cli::LineReader reader([&] { return next < chunks.size() ? chunks[next++] : std::string(); });
    std::vector<std::string> got;
    while (auto line = reader.line()) got.push_back(line->text);
    // Only the mark at the very start is dropped.
    EXPECT_EQ(got, (std::vector<std::string>{"hello", "", "", "next", "\xEF\xBB\xBFkept"}));
    // line() gives nothing both at the end of input and after a failed read. error() tells them
    // apart: empty after a normal end, the source's reason otherwise, as the broken reader below
    // shows.
    EXPECT_EQ(reader.error(), "");

    cli::LineReader broken([] { return Result<std::string>(failure("读取时出错")); });
    EXPECT_FALSE(broken.line());
    EXPECT_EQ(broken.error(), "读取时出错");
}

// Covers both uses of standard input by qr: the text of a single code and the list of a batch. The
// read fails before giving a byte, which must not pass for an empty text or an empty list, so the
// status is 2 and nothing is made.
TEST(Commands, StandardInputThatCannotBeReadIsNoContent) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"qr", "-o", "e.png", "-", "pic.png"}, std::vector<std::string>{"qr", "--batch", "-"}}) {
        Fixture f;
        f.streams.inputBroken = true;
        EXPECT_EQ(f.run(args), 2);
        EXPECT_NE(f.streams.errors.find("标准输入是一个文件夹"), std::string::npos) << f.streams.errors;
        EXPECT_TRUE(f.qr.calls.empty());
    }
}

TEST(Commands, BatchRefusesEveryLineThatWritesAnotherLinesFile) {
    const testing::ScratchDir dir;
    const testing::WorkingDir here(dir.path());
    // sub has to exist so that sub/../same.png can be resolved on disk to the same file as
    // same.png.
    std::filesystem::create_directory("sub");
    Fixture f;
    f.streams.input = "a\tpic.png\tsame.png\nb\tpic.png\tother.png\n\nc\tpic.png\tsub/../same.png\nd\tpic.png\t./same.png\n";
    EXPECT_EQ(f.run({"qr", "--batch", "-"}), 2);
    EXPECT_TRUE(f.qr.calls.empty());
    for (const char* line : {"第1行：与第4行写入同一个输出文件\n", "第4行：与第1行写入同一个输出文件\n", "第5行：与第1行写入同一个输出文件\n"})
        EXPECT_NE(f.streams.errors.find(line), std::string::npos) << f.streams.errors;
    EXPECT_EQ(f.streams.errors.find("第2行"), std::string::npos) << f.streams.errors;
}

/// A first line that fails only once a later line has failed and a third has begun.
class SlowFirstQr final : public qrmaker::QrGenerator {
public:
    Result<void> generate(const qrmaker::QrSettings& s) override {
        std::unique_lock lock(mutex_);
        if (s.words == "third") {
            thirdBegun_ = true;
            begun_.notify_all();
            return {};
        }
        // Waiting releases the mutex, so the other worker can get in and reach "third". The
        // predicate covers a "third" that began before the wait. The 30-second limit keeps the
        // test from hanging if the lines were ever made one after another; it would then go on
        // without the intended order.
        if (s.words == "slow") begun_.wait_for(lock, std::chrono::seconds(30), [this] { return thirdBegun_; });
        return failure("失败：" + s.words);
    }
    Result<std::string> generatePng(const qrmaker::QrSettings&) override { return failure("unused"); }
    Result<void> generateGif(const qrmaker::QrSettings&, const picture::ByteSink&) override {
        return failure("unused");
    }

private:
    std::mutex mutex_;
    std::condition_variable begun_;
    bool thirdBegun_ = false;
};

TEST(Commands, BatchFailuresComeInLineOrderWhateverOrderTheyFinishIn) {
    FakeStreams streams;
    SlowFirstQr qr;
    // Two workers: the second finishes "fast" and reports it before it takes "third".
    cli::Context context{
        streams, qr, [] { return platform::LocalDateTime{}; }, [] { return calendar::LoadedCalendar{}; }, 2, {}};
    streams.input = "slow\tp.png\t1.png\nfast\tp.png\t2.png\nthird\tp.png\t3.png\n";
    EXPECT_EQ(cli::runCommand({"qr", "--batch", "-"}, context), 1);
    EXPECT_EQ(streams.errors, "第1行：失败：slow\n第2行：失败：fast\n共3行：生成1个，失败2个\n");
}

// --count includes both end dates, and --add steps over days off in either direction. Statuses
// here tell success (0) from refusal (2), as the answer itself is on standard output.
TEST(Commands, WorkingDaysAreCountedAndSteppedOver) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string inErr;  // part of standard error; "" for none at all
    };
    // February 2027 has 20 weekdays; the break takes 6 of them and Sunday the 14th is worked,
    // which gives 15. Three days after 02-04 are the 14th, 15th and 16th. Adding 0 keeps a working
    // day and moves a day off to the next working one. The 5000-digit argument is echoed as its
    // first 120 characters and "…".
    const Case cases[] = {
        {{"workday", "--count", "2027-02-01", "2027-02-28"}, 0, "15\n", ""},
        {{"workday", "--count", "2027-02-06", "2027-02-06"}, 0, "0\n", ""},
        {{"workday", "--count", "2027-01-31", "2027-01-31"}, 0, "1\n", ""},  // a Sunday worked
        {{"workday", "--count", "2027-12-31", "2027-02-01"}, 2, "", "开始日期2027-12-31晚于结束日期2027-02-01"},
        {{"workday", "--count", "2027-02-01"}, 2, "", "--count 需要开始和结束两个日期"},
        {{"workday", "--count", "2100-12-01", "2101-01-31"}, 2, "", "节假日日历没有2101年的安排"},
        {{"workday", "--count", "2030-09-30", "2030-10-08"}, 0, "4\n", "2030年的放假安排尚未发布"},
        {{"workday", "--add", "3", "2027-02-04"}, 0, "2027-02-16\n", ""},
        {{"workday", "--add", "-1", "2027-02-15"}, 0, "2027-02-14\n", ""},
        {{"workday", "--add=-3", "2027-02-15"}, 0, "2027-02-03\n", ""},
        {{"workday", "2027-02-04", "--add", "1"}, 0, "2027-02-14\n", ""},
        {{"workday", "--add", "0", "2027-02-06"}, 0, "2027-02-14\n", ""},  // a day off: the next working day
        {{"workday", "--add", "0", "2027-02-04"}, 0, "2027-02-04\n", ""},
        {{"workday", "--add", "+1"}, 0, "2027-02-14\n", ""},  // from today, in the break
        {{"workday", "--add", "1", "2100-12-31"}, 2, "", "节假日日历没有2101年的安排"},
        {{"workday", "--add", "1", "2101-01-01"}, 2, "", "节假日日历没有2101年的安排"},
        {{"workday", "--add", "x"}, 2, "", "--add 应为-99999到99999之间的整数，而不是“x”"},
        {{"workday", "--add", "100000"}, 2, "", "而不是“100000”"},
        {{"workday", "--add"}, 2, "", "选项“--add”缺少值"},
        {{"workday", "--add", "1", "--count", "2027-02-01", "2027-02-02"}, 2, "", "不能同时使用"},
        {{"workday", "--add", "1", "2027-02-01", "x"}, 2, "", "多余的参数“x”"},
        {{"workday", "--count", "2027-02-01", "02-28"}, 2, "", "“02-28”不是日期"},
        // A long argument is echoed cut, as every command echoes it.
        {{"workday", "--count", std::string(5000, '9'), "2027-02-28"}, 2, "", "“" + std::string(120, '9') + "…”不是日期"},
    };
    for (const auto& c : cases) {
        Fixture f;
        std::string trace;
        // The arguments are joined for the trace because many cases share their first two, which
        // would not tell a failing case apart.
        for (const auto& a : c.args) trace += a + " ";
        SCOPED_TRACE(trace);
        EXPECT_EQ(f.run(c.args), c.status);
        EXPECT_EQ(f.streams.output, c.out);
        if (c.inErr.empty()) {
            EXPECT_EQ(f.streams.errors, "");
        } else {
            EXPECT_NE(f.streams.errors.find(c.inErr), std::string::npos) << f.streams.errors;
        }
    }
}

TEST(Commands, DatesFromStandardInputAreAnsweredInOrderPastBadLines) {
    Fixture f;
    f.streams.input = "2027-02-05\r\n2027-01-31\n\nnot a date\n 2027-02-15 \n2101-01-01\n" +
                      std::string(cli::kMaxListLine + 1, '7') + "\n2030-10-02";
    EXPECT_EQ(f.run({"workday", "-"}), 2);
    EXPECT_EQ(f.streams.output, "2027-02-05\t休息日\n2027-01-31\t工作日\n2027-02-15\t工作日\n2030-10-02\t休息日\n");
    for (const char* line : {"tarvo workday：第4行“not a date”不是日期，请写成 YYYY-MM-DD\n",
                             "tarvo workday：第6行：节假日日历没有2101年的安排，无法判断2101-01-01是否上班\n",
                             "tarvo workday：第7行太长，不是日期\n", "2030年的放假安排尚未发布"})
        EXPECT_NE(f.streams.errors.find(line), std::string::npos) << line << "\n" << f.streams.errors;

    // Every day of the calendar's years, each answered as the one-date command answers it.
    Fixture all;
    std::string expected;
    // Taken once, outside the loop, so the calendar is not loaded again for each day. The variable
    // has the namespace's name, but names before :: are looked up without regard to variables, so
    // calendar::Date still means the type.
    const calendar::HolidayCalendar calendar = all.context.calendar().calendar;
    // Runs from 2021-01-01 to 2100-12-31, which is 29,219 days (80 years, 19 of them leap years,
    // as 2100 is not one).
    for (calendar::Date d{2021, 1, 1}; d.year <= 2100; d = calendar::addDays(d, 1)) {
        all.streams.input += isoText(d) + "\n";
        expected += isoText(d) + (calendar.isholiday(d) ? "\t休息日\n" : "\t工作日\n");
    }
    // At 11 bytes a line the input is about 321,000 bytes; three bytes at a time would take some
    // 107,000 reads.
    all.streams.chunk = 64 * 1024;
    // Status 0 although many of the days are off. With dates from standard input the status tells
    // whether the lines could be answered, not what the answer was.
    EXPECT_EQ(all.run({"workday", "-"}), 0);
    EXPECT_EQ(all.streams.output, expected);
}

// Binary, so line ends are kept as written. A missing file reads as empty text, so a comparison
// with real content fails without a separate check.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Spreads the events into single days paired with whether they are off. Two calendars then compare
// equal when they say the same about the same days, however they group days into events or word
// them. A day given both ways keeps two entries and so shows up as a difference.
std::set<std::pair<calendar::Date, bool>> calendarDays(std::string_view text) {
    std::set<std::pair<calendar::Date, bool>> days;
    const auto events = calendar::readHolidayEvents(text);
    // A calendar that cannot be read fails the test here with the reader's reason, and the
    // function still returns, with an empty set.
    EXPECT_TRUE(events.ok()) << events.error();
    if (events)
        forEachEventDay(*events, [&](const calendar::Date& d, const calendar::HolidayEvent& e) {
            return days.emplace(d, e.dayOff), true;
        });
    return days;
}

TEST(Commands, ANoticeIsImportedWholeOrNotAtAll) {
    const std::string notice = fileText(std::string(TARVO_NOTICES) + "/2027-web.txt");
    const auto shipped = calendarDays(fileText(std::string(TARVO_SHIPPED_HOLIDAYS) + "/2027.ics"));
    {
        // The import writes to holidays/ below the working directory, so the test needs a
        // directory of its own.
        testing::ScratchWorkingDir dir;
        Fixture f;
        f.streams.input = notice;
        EXPECT_EQ(f.run({"holiday", "import", "-"}), 0) << f.streams.errors;
        // The notice's text, imported, has to give the same days as the shipped calendar of that
        // year.
        EXPECT_EQ(calendarDays(fileText("holidays/2027.ics")), shipped);
        EXPECT_NE(f.streams.output.find("国庆节：2027-10-01至2027-10-07放假，共7天；2027-09-26、2027-10-09上班\n"), std::string::npos);
        EXPECT_NE(f.streams.output.find("已写入 holidays/2027.ics\n"), std::string::npos);
        // From then on the commands read it first: a notice moving a day shows at once.
        std::string moved = notice;
        const std::string dragonBoat = "6 月 9 日(周三)放假 1 天,不调休";
        // Must stop the test when the phrase is not found: replace at npos would throw
        // std::out_of_range instead of giving a clear failure.
        ASSERT_NE(moved.find(dragonBoat), std::string::npos);
        moved.replace(moved.find(dragonBoat), dragonBoat.size(), "6 月 9 日(周三)至 10 日(周四)放假");
        // The stream is a temporary that is closed at the end of this statement, so the file is
        // complete before the import opens it by its relative name.
        std::ofstream(dir.path() / "moved.txt") << moved;
        Fixture again;
        // The imported folder stands before the shipped one, and both hold a 2027 calendar. The
        // check on 2027-06-10 can succeed only if the earlier folder wins.
        const calendar::CalendarFolders withImported{
            {"holidays", TARVO_SHIPPED_HOLIDAYS},
            std::filesystem::path(TARVO_SHIPPED_HOLIDAYS) / calendar::kFestivalTableName};
        // Replaces the two calendar functions of the context, for the current range and for a
        // single year. The folders are captured by value, so the functions do not depend on the
        // local variable.
        again.context.calendar = [withImported] { return calendar::loadHolidayCalendar(withImported); };
        again.context.calendarOfYear = [withImported](int year) {
            return calendar::loadHolidayCalendarFor(withImported, year);
        };
        EXPECT_EQ(again.run({"holiday", "import", "-o", "holidays/2027.ics", "moved.txt"}), 0) << again.streams.errors;
        // 2027-06-10 is a Thursday, so status 1 can come from nothing but the moved notice. It
        // also shows that importing over an existing file replaced it.
        EXPECT_EQ(again.run({"workday", "2027-06-10"}), 1);
    }
    {
        Fixture f;
        f.streams.input = notice;
        // With "-o -" the calendar goes to standard output and the readable summary moves to
        // standard error, so the output can be parsed as a calendar file.
        EXPECT_EQ(f.run({"holiday", "import", "-o", "-", "-"}), 0);
        EXPECT_EQ(calendarDays(f.streams.output), shipped);
        EXPECT_NE(f.streams.errors.find("春节：2027-02-05至2027-02-13放假"), std::string::npos);  // beside, not inside
    }
    // Refused: nothing is written, and the old file stays.
    struct Case {
        std::string text;
        std::string inErr;
    };
    // Three ways to fail: a line understood just in part, a notice that leaves out a statutory
    // festival, and a text without a year. The first would still yield some dates, but taking them
    // alone would give a calendar with holes, so the whole notice is refused.
    const Case refused[] = {
        {"国务院办公厅关于2027年部分节假日安排的通知\n一、元旦：1月1日（周五）至3日（周日）放假，共3天。\n二、春节：2月5日至13日放假，另有安排。\n",
         "无法读取第3行“二、春节：2月5日至13日放假，另有安排。”"},
        {"国务院办公厅关于2027年部分节假日安排的通知\n一、元旦：1月1日（周五）至3日（周日）放假，共3天。\n",
         "通知没有给2027-02-05放假，而这天是春节的法定假日"},
        {"", "找不到通知的年份"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.inErr);
        testing::ScratchWorkingDir dir;
        std::filesystem::create_directory("holidays");
        std::ofstream("holidays/2027.ics") << "before";
        Fixture f;
        f.streams.input = c.text;
        EXPECT_EQ(f.run({"holiday", "import", "-"}), 1);
        EXPECT_NE(f.streams.errors.find(c.inErr), std::string::npos) << f.streams.errors;
        EXPECT_NE(f.streams.errors.find("未导入任何日期"), std::string::npos) << f.streams.errors;
        // The old file must be untouched, and the count below asks for exactly one entry in the
        // folder, so no half-written or temporary file may be left beside it.
        EXPECT_EQ(fileText("holidays/2027.ics"), "before");
        EXPECT_EQ(f.streams.output, "");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("holidays"), std::filesystem::directory_iterator()), 1);
    }
    Fixture usage;
    EXPECT_EQ(usage.run({"holiday", "import"}), 2);
    // A notice file that is missing gives status 1, unlike the missing argument before it, which
    // is a usage error with status 2.
    EXPECT_EQ(usage.run({"holiday", "import", "missing.txt"}), 1);
    EXPECT_NE(usage.streams.errors.find("通知文件“missing.txt”"), std::string::npos) << usage.streams.errors;
}

TEST(Commands, AYearIsExportedAsACalendarThatSaysWhenItIsWorkedOut) {
    Fixture published;
    EXPECT_EQ(published.run({"holiday", "export", "2027"}), 0);
    // The export of a published year is compared day by day with the shipped file, so its wording
    // and grouping may differ. The absence of DESCRIPTION lines shows that a published year
    // carries no warning.
    EXPECT_EQ(calendarDays(published.streams.output), calendarDays(fileText(std::string(TARVO_SHIPPED_HOLIDAYS) + "/2027.ics")));
    EXPECT_EQ(published.streams.output.find("DESCRIPTION:"), std::string::npos);

    Fixture workedOut;
    EXPECT_EQ(workedOut.run({"holiday", "export", "2030"}), 0);
    const std::string& text = workedOut.streams.output;
    std::size_t events = 0, described = 0;
    for (std::size_t at = text.find("BEGIN:VEVENT"); at != std::string::npos; at = text.find("BEGIN:VEVENT", at + 1)) ++events;
    for (std::size_t at = text.find("DESCRIPTION:2030年的放假安排尚未发布"); at != std::string::npos;
         at = text.find("DESCRIPTION:2030年的放假安排尚未发布", at + 1))
        ++described;
    EXPECT_GE(events, 7u);
    // Equal counts mean the note stands as often as there are events, so it stays visible in a
    // calendar program that shows single events. The lower bound of 7 before it keeps 0 equal to 0
    // from passing.
    EXPECT_EQ(described, events);
    const auto days = calendarDays(text);
    EXPECT_TRUE(days.count({calendar::Date{2030, 10, 3}, true}));
    EXPECT_TRUE(days.count({calendar::Date{2030, 2, 4}, true}));  // the 1st lunar day, a Monday

    for (const auto& args : {std::vector<std::string>{"holiday", "export", "2101"},
                                                {"holiday", "export", "27"}, {"holiday", "export"}}) {
        Fixture f;
        EXPECT_EQ(f.run(args), 2);
        EXPECT_EQ(f.streams.output, "");
    }
}

TEST(Commands, CodesAtOnceFollowTheCoresAndTheMemoryLeft) {
    constexpr std::uint64_t kMiB = 1024 * 1024;
    struct Case {
        int cores;
        std::uint64_t perCode;
        platform::MemoryRoom room;
        int expected;
    };
    // 400 MiB free gives 300 MiB to use, so 3 codes of 100. With 1024 MiB of address space 896 are
    // usable, and a code with its thread takes 172, so 5. The cores limit the result in the last
    // case, where memory would allow far more. An absent value means that bound is unknown and
    // does not count.
    const Case cases[] = {
        {8, 0, {1 * kMiB, 1 * kMiB, 0}, 8},                      // no estimate: the cores alone
        {8, 100 * kMiB, {}, 8},                                  // nothing known of the memory
        {0, 100 * kMiB, {}, 1},
        {8, 100 * kMiB, {400 * kMiB, std::nullopt, 0}, 3},       // three quarters of the free memory
        {8, 100 * kMiB, {std::nullopt, 1024 * kMiB, 72 * kMiB}, 5},  // 7/8 of the address space, threads' own included
        {8, 100 * kMiB, {4000 * kMiB, 1024 * kMiB, 72 * kMiB}, 5},   // the smaller bound
        {8, 100 * kMiB, {10 * kMiB, 0, 72 * kMiB}, 1},           // never none: one is still tried
        {2, 10 * kMiB, {4000 * kMiB, 4000 * kMiB, 0}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::codesAtOnce(c.cores, c.perCode, c.room), c.expected) << c.cores << " " << c.perCode / kMiB;
    // Want of memory is recognised from the reason's text alone, so the wording of such failures
    // decides whether a batch tries a code again.
    EXPECT_TRUE(cli::lackedMemory("生成二维码时出错：内存不足，无法加载二维码识别模块"));
    EXPECT_FALSE(cli::lackedMemory("找不到图片：x.png"));
}

/// Runs out of memory on the first try of one output and on every try of another, and records
/// how many codes were being made at each try.
class ShortOfMemoryQr final : public qrmaker::QrGenerator {
public:
    struct Call {
        std::string output;
        int alongside;  // codes being made at the time, this one included
    };
    std::vector<Call> calls;
    int prepared = 0;
    // Stays -1 until the first code starts and then holds how many times prepare() had run by that
    // moment, which shows the order of the two.
    int preparedBeforeFirst = -1;
    Result<void> generate(const qrmaker::QrSettings& s) override {
        int alongside = 0;
        {
            const std::lock_guard lock(mutex_);
            if (preparedBeforeFirst < 0) preparedBeforeFirst = prepared;
            // The count goes up under one lock and down under another, with the mutex free in
            // between. Holding it throughout would let no two calls overlap, and alongside would
            // be 1 whatever the batch did.
            alongside = ++active_;
        }
        bool fails = s.saveName == "out/always.png";
        {
            const std::lock_guard lock(mutex_);
            // Searches the earlier calls before this one is added below. Added first, the call
            // would find itself and the first try would never fail.
            fails = fails || (s.saveName == "out/once.png" && std::none_of(calls.begin(), calls.end(), [](const Call& c) {
                                  return c.output == "out/once.png";
                              }));
            calls.push_back({s.saveName, alongside});
            --active_;
        }
        if (fails) return failure("内存不足，无法生成二维码");
        return {};
    }
    Result<std::string> generatePng(const qrmaker::QrSettings&) override { return failure("unused"); }
    Result<void> generateGif(const qrmaker::QrSettings&, const picture::ByteSink&) override {
        return failure("unused");
    }
    void prepare() override {
        const std::lock_guard lock(mutex_);
        ++prepared;
    }
    // Small against the 1 MiB of room the test reports: three quarters of that would hold over
    // 7,000 codes, so the four workers set the limit and memory does not.
    std::uint64_t peakMemory(int) const override { return 100; }

private:
    std::mutex mutex_;
    int active_ = 0;
};

TEST(Commands, BatchTriesACodeThatRanOutOfMemoryAgainAloneBeforeCountingItFailed) {
    FakeStreams streams;
    ShortOfMemoryQr qr;
    cli::Context context{streams,
                         qr,
                         [] { return platform::LocalDateTime{}; },
                         [] { return calendar::LoadedCalendar{}; },
                         4,
                         nullptr,
                         {},
                         [] {
                             return platform::MemoryRoom{1u << 20, std::nullopt, 0};
                         }};
    for (int i = 0; i < 12; ++i) streams.input += "t\tpic.png\tout/" + std::to_string(i) + ".png\n";
    streams.input += "t\tpic.png\tout/once.png\nt\tpic.png\tout/always.png\n";
    for (int i = 12; i < 20; ++i) streams.input += "t\tpic.png\tout/" + std::to_string(i) + ".png\n";
    EXPECT_EQ(cli::runCommand({"qr", "--batch", "-"}, context), 1);
    EXPECT_EQ(qr.prepared, 1);
    EXPECT_EQ(qr.preparedBeforeFirst, 1);
    std::map<std::string, std::vector<int>> tries;
    // Calls are kept in the order they happened, so index 0 is the first try of an output and
    // index 1 the second.
    for (const auto& c : qr.calls) tries[c.output].push_back(c.alongside);
    // Checked before the lookups below, because operator[] would add an empty entry for a name
    // that is not there.
    EXPECT_EQ(tries.size(), 22u);
    // Must stop the test on a wrong count, since the second element is read right after.
    ASSERT_EQ(tries["out/once.png"].size(), 2u);
    ASSERT_EQ(tries["out/always.png"].size(), 2u);
    EXPECT_EQ(tries["out/once.png"][1], 1);  // the second try alone
    EXPECT_EQ(tries["out/always.png"][1], 1);
    EXPECT_EQ(tries["out/0.png"].size(), 1u);
    // Only the line that failed twice is a failure, once.
    EXPECT_EQ(streams.errors, "第14行：内存不足，无法生成二维码\n共22行：生成21个，失败1个\n");
}

}  // namespace
}  // namespace tarvo
