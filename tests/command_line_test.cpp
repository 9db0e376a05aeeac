#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "command_line.h"
#include "version.h"

namespace tarvo {
namespace {

TEST(CommandLine, NoArgumentsStartTheMenu) {
    const auto answer = readCommandLine({});
    EXPECT_TRUE(answer.runMenu);
    EXPECT_EQ(answer.out, "");
    EXPECT_EQ(answer.err, "");
}

TEST(CommandLine, VersionAndHelpPrintAndSucceed) {
    const auto version = readCommandLine({"--version"});
    EXPECT_FALSE(version.runMenu);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tarvo " TARVO_VERSION "\n");
    EXPECT_EQ(version.err, "");

    const auto help = readCommandLine({"--help"});
    EXPECT_FALSE(help.runMenu);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // What it is, that it runs without arguments, where its data goes, and the options.
    for (const char* part : {"小工具箱", "不带参数", "my.db3", "qrimg", "9999", "--version", "-h, --help"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(readCommandLine({"-h"}).out, help.out);
    EXPECT_EQ(readCommandLine({"help"}).out, help.out);
    // The commands are named in it.
    for (const char* part : {"qr", "workday", "holiday", "tarvo help 命令"}) EXPECT_NE(help.out.find(part), std::string::npos) << part;
}

// As getopt-based tools do: the page wins over whatever else is on the line, up to "--".
TEST(CommandLine, HelpAnywhereBeforeTheEndOfOptionsIsTheHelp) {
    const auto help = readCommandLine({"--help"}).out;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--version", "--help"},
                                                 {"-h", "x"}, {"x", "--help"}, {"--bogus", "-h"}}) {
        const auto answer = readCommandLine(args);
        EXPECT_EQ(answer.status, 0) << args.front();
        EXPECT_EQ(answer.out, help) << args.front();
        EXPECT_EQ(answer.err, "");
    }
    EXPECT_EQ(readCommandLine({"x", "--", "--help"}).status, 2);
}

TEST(CommandLine, AnythingElseIsOneLineOnStandardErrorAndStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string shown;  // the argument named in the line
    };
    const Case cases[] = {
        {{"--foo"}, "“--foo”"},
        {{"-v"}, "“-v”"},
        {{"--Version"}, "“--Version”"},
        {{"--version=1"}, "“--version=1”"},
        {{"helps"}, "“helps”"},
        {{""}, "“”"},
        {{"/?"}, "“/?”"},
        {{"二维码"}, "“二维码”"},
        {{"--version", "x"}, "“x”"},
        {{"x", "--version"}, "“x”"},
        // Terminal control sequences and bytes that are not UTF-8 are shown, never obeyed.
        {{"\x1b[2J\n"}, "“␛[2J␊”"},
        {{"\xff"}, "“\\xff”"},
    };
    for (const auto& c : cases) {
        const auto answer = readCommandLine(c.args);
        EXPECT_FALSE(answer.runMenu) << c.shown;
        EXPECT_EQ(answer.status, 2) << c.shown;
        EXPECT_EQ(answer.out, "") << c.shown;
        EXPECT_NE(answer.err.find(c.shown), std::string::npos) << answer.err;
        EXPECT_EQ(std::count(answer.err.begin(), answer.err.end(), '\n'), 1) << answer.err;
        EXPECT_EQ(answer.err.back(), '\n');
        EXPECT_EQ(answer.err.find('\x1b'), std::string::npos) << answer.err;
        EXPECT_NE(answer.err.find("--help"), std::string::npos) << answer.err;
    }
}

}  // namespace
}  // namespace tarvo
