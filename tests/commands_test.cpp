#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/commands.h"
#include "fangjia.h"

namespace tarvo {
namespace {

class FakeStreams final : public cli::Streams {
public:
    std::string output;
    std::string errors;
    std::string input;
    std::size_t chunk = 3;  // input handed over a few bytes at a time, as a pipe may
    bool outTerminal = false;
    bool errTerminal = false;
    bool out(std::string_view bytes) override { return output.append(bytes), true; }
    void err(std::string_view text) override { errors.append(text); }
    std::string readInput(std::size_t most) override {
        const std::string next = input.substr(0, std::min({most, chunk, input.size()}));
        input.erase(0, next.size());
        return next;
    }
    bool outIsTerminal() const override { return outTerminal; }
    bool errIsTerminal() const override { return errTerminal; }
};

/// Called from the batch's threads: records under a lock; "missing.png" is not there.
class ThreadSafeQr final : public platform::QrGenerator {
public:
    std::vector<platform::QrSettings> calls;
    Result<void> generate(const platform::QrSettings& s) override {
        const std::lock_guard lock(mutex_);
        calls.push_back(s);
        if (s.picture == "missing.png") return failure("找不到图片：missing.png");
        return {};
    }
    Result<std::string> generatePng(const platform::QrSettings& s) override {
        const std::lock_guard lock(mutex_);
        calls.push_back(s);
        return "PNG:" + s.words;
    }

private:
    std::mutex mutex_;
};

CalendarFolders shippedFolders() {
    return CalendarFolders{{TARVO_SHIPPED_HOLIDAYS}, std::filesystem::path(TARVO_SHIPPED_HOLIDAYS) / kFestivalTableName};
}

struct Fixture {
    FakeStreams streams;
    ThreadSafeQr qr;
    platform::LocalDateTime time{2027, 2, 8, 9, 30, 0, 0};
    cli::Context context{streams, qr, [this] { return time; },
                         [] { return loadHolidayCalendar(shippedFolders()); },
                         4,
                         [](int year) { return loadHolidayCalendarFor(shippedFolders(), year); }};
    int run(const std::vector<std::string>& args) { return cli::runCommand(args, context); }
};

TEST(Commands, WorkdayAnswersInItsStatus) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string inErr;  // part of standard error; "" for none at all
    };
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
        Fixture f;
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "today");
        EXPECT_EQ(f.run(c.args), c.status);
        EXPECT_EQ(f.streams.output, c.out);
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

TEST(Commands, HolidayPrintsTheScreensLinesAtMidnightOfTheDate) {
    Fixture f;
    EXPECT_EQ(f.run({"holiday", "2027-01-20"}), 0);
    const auto lines = holidayLines(f.context.calendar().calendar, {2027, 1, 20, 0, 0, 0, 0});
    std::string expected;
    for (const auto& line : lines) expected += line + "\n";
    EXPECT_EQ(f.streams.output, expected);
    EXPECT_NE(expected.find("距离下一个节假日2027-02-05还差17天0小时0分0秒"), std::string::npos) << expected;
    Fixture now;
    EXPECT_EQ(now.run({"holiday"}), 0);
    EXPECT_NE(now.streams.output.find("今天是休息日"), std::string::npos) << now.streams.output;
    Fixture bad;
    EXPECT_EQ(bad.run({"holiday", "tomorrow"}), 2);
    EXPECT_EQ(bad.streams.output, "");
}

TEST(Commands, AYearOutsideTheCalendarIsOneAnswerForBothCommands) {
    Fixture holiday, workday;
    EXPECT_EQ(holiday.run({"holiday", "2101-01-01"}), 2);
    EXPECT_EQ(workday.run({"workday", "2101-01-01"}), 2);
    EXPECT_EQ(holiday.streams.output, "");
    const std::string message = "节假日日历没有2101年的安排，无法判断2101-01-01是否上班\n";
    EXPECT_EQ(holiday.streams.errors, "tarvo holiday：" + message);
    EXPECT_EQ(workday.streams.errors, "tarvo workday：" + message);
}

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
        EXPECT_TRUE(f.qr.calls.empty());
        EXPECT_EQ(std::count(f.streams.errors.begin(), f.streams.errors.end(), '\n'), 1) << f.streams.errors;
        EXPECT_EQ(f.streams.errors.rfind("tarvo qr：", 0), 0u) << f.streams.errors;
        EXPECT_EQ(f.streams.errors.find('\x1b'), std::string::npos);
    }
    // PNG bytes are not written to a terminal.
    Fixture terminal;
    terminal.streams.outTerminal = true;
    EXPECT_EQ(terminal.run({"qr", "-o", "-", "a", "pic.png"}), 2);
    EXPECT_TRUE(terminal.qr.calls.empty());
}

TEST(Commands, QrMakesWhatTheMenuMakesWhereItIsAsked) {
    Fixture file;
    EXPECT_EQ(file.run({"qr", "--size", "1200", "-o", "out/a.png", "https://example.com/路径", "~/photo.jpg"}), 0);
    ASSERT_EQ(file.qr.calls.size(), 1u);
    const auto& made = file.qr.calls[0];
    const platform::QrSettings menu;  // the settings 0011 gives
    EXPECT_EQ(made.words, "https://example.com/路径");
    EXPECT_EQ(made.picture, "~/photo.jpg");  // handed over as typed: the generator takes it as 0011 does
    EXPECT_EQ(made.saveName, "out/a.png");
    EXPECT_EQ(made.side, 1200);
    EXPECT_EQ(made.version, menu.version);
    EXPECT_EQ(made.level, menu.level);

    // The options of the settings table, each as asked, the value given last winning.
    Fixture asked;
    EXPECT_EQ(asked.run({"qr", "-l", "M", "-v5", "--mono", "--contrast=1.6", "--brightness", "0.8", "--level", "q",
                         "a", "pic.png"}),
              0)
        << asked.streams.errors;
    ASSERT_EQ(asked.qr.calls.size(), 1u);
    EXPECT_EQ(asked.qr.calls[0].level, qrgen::EcLevel::Q);
    EXPECT_EQ(asked.qr.calls[0].version, 5);
    EXPECT_FALSE(asked.qr.calls[0].colorized);
    EXPECT_DOUBLE_EQ(asked.qr.calls[0].contrast, 1.6);
    EXPECT_DOUBLE_EQ(asked.qr.calls[0].brightness, 0.8);
    // Without them, the table's values, as 0011 asks.
    EXPECT_TRUE(made.colorized);
    EXPECT_EQ(made.contrast, 1.0);
    EXPECT_EQ(made.brightness, 1.0);
    Fixture edges;
    EXPECT_EQ(edges.run({"qr", "-v", "40", "-l", "L", "--contrast", "0.1", "--brightness", "10", "a", "pic.png"}), 0);
    EXPECT_EQ(edges.qr.calls.at(0).version, 40);
    EXPECT_EQ(edges.qr.calls.at(0).contrast, 0.1);
    EXPECT_EQ(edges.qr.calls.at(0).brightness, 10.0);

    Fixture piped;
    piped.streams.input = "你好\r\n";
    EXPECT_EQ(piped.run({"qr", "-o", "-", "-", "pic.png"}), 0);
    EXPECT_EQ(piped.streams.output, "PNG:你好");
    EXPECT_EQ(piped.streams.errors, "");

    Fixture byDefault;
    EXPECT_EQ(byDefault.run({"qr", "--", "-dash first", "pic.png"}), 0);
    EXPECT_EQ(byDefault.qr.calls.at(0).words, "-dash first");
    EXPECT_EQ(byDefault.qr.calls.at(0).saveName, menu.saveName);

    Fixture failing;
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
        std::set<std::string> outputs;
        for (const auto& c : f.qr.calls) {
            outputs.insert(c.saveName);
            EXPECT_EQ(c.side, 800);
            EXPECT_EQ(c.level, qrgen::EcLevel::M);
            EXPECT_EQ(c.version, 3);
            EXPECT_FALSE(c.colorized);
            EXPECT_EQ(c.contrast, 2.0);
            EXPECT_EQ(c.brightness, 1.0);
        }
        EXPECT_EQ(outputs, (std::set<std::string>{"out/1.png", "out/2.png", "out/3.png", "out/4.png", "out/7.png", "out/8.png"}));
        for (const char* line : {"第3行：找不到图片：missing.png\n", "第6行：应为三列：内容、图片、输出文件，以制表符分隔\n",
                                 "第7行：批量生成时输出文件不能是 -\n"})
            EXPECT_NE(f.streams.errors.find(line), std::string::npos) << f.streams.errors;
        // The bar only on a terminal, ending with every line that holds a code counted.
        EXPECT_EQ(f.streams.errors.find("8/8") != std::string::npos, terminal) << f.streams.errors;
        EXPECT_EQ(f.streams.output, "");
    }
    Fixture empty;
    EXPECT_EQ(empty.run({"qr", "--batch", "-"}), 0);
    EXPECT_EQ(empty.streams.errors, "");
}

TEST(Commands, ListLinesAreReadWholeAcrossChunksAndBoundedInLength) {
    const std::string longLine(cli::kMaxListLine + 1, 'x');
    const std::vector<std::string> chunks{"ab", "c\n\nd", "e\n" + longLine.substr(0, 10), longLine.substr(10) + "\nlast"};
    std::size_t next = 0;
    cli::LineReader reader([&] { return next < chunks.size() ? chunks[next++] : std::string(); });
    std::vector<platform::InputLine> got;
    while (auto line = reader.line()) got.push_back(*line);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].text, "abc");
    EXPECT_EQ(got[1].text, "");
    EXPECT_EQ(got[2].text, "de");
    EXPECT_TRUE(got[3].tooLong);
    EXPECT_EQ(got[3].text, "");  // the long line is not kept
    EXPECT_EQ(got[4].text, "last");
    EXPECT_FALSE(got[4].tooLong);
}

}  // namespace
}  // namespace tarvo
