/*
 * Checks how command line words are split into options, operands and a request for help, or
 * refused with a message. A small rule table stands in for a real command, and shown() flattens
 * each result into one string, so a case is a list of words and one expected text. The last test
 * covers looking up an option that was given more than once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"

namespace tarvo::cli {
namespace {

// Long name, short letter and whether a value follows; a short letter of '\0' means there is none.
constexpr OptionRule kSpecs[] = {{"output", 'o', true}, {"size", '\0', true}, {"add", '\0', true}, {"mono", '\0', false}};

/// The options read as "name=value" words, then the operands, or "!" and the refusal.
std::string shown(const std::vector<std::string>& args) {
    const auto read = readOptions(args, kSpecs);
    if (!read) return "!" + read.error();
    // Help is put first wherever it stood on the command line, and operands come after the
    // options, so the text shows the order within each group but not how they were mixed.
    std::string text = read->help ? "help " : "";
    for (const auto& o : read->options) text += std::string(o.rule->longName) + "=" + o.value + " ";
    for (const auto& operand : read->operands) text += "[" + operand + "]";
    return text;
}

TEST(Options, ReadAsGetoptLongReadsThem) {
    struct Case {
        std::vector<std::string> args;
        std::string read;
    };
    // Once an option needs a value it takes the next word whatever it looks like, so -1 and -h are
    // values here. A bare -- ends the options and is dropped, while a lone - is an operand. Unlike
    // getopt_long, a shortened long name such as --siz is refused.
    const Case cases[] = {
        {{"--size", "800", "a"}, "size=800 [a]"},
        {{"--size=800", "a"}, "size=800 [a]"},
        {{"--output="}, "output= "},
        {{"-o", "x.png"}, "output=x.png "},
        {{"-ox.png"}, "output=x.png "},
        {{"a", "-o", "x.png", "b"}, "output=x.png [a][b]"},  // options among the operands
        {{"-o", "-h"}, "output=-h "},                         // a value, even one that reads as help
        {{"--add", "-1", "2027-02-15"}, "add=-1 [2027-02-15]"},
        {{"--", "-o", "--help"}, "[-o][--help]"},
        {{"--"}, ""},
        {{"-"}, "[-]"},
        {{"--mono", "a"}, "mono= [a]"},
        {{"x", "--help"}, "help [x]"},
        {{"--bogus", "-h"}, "help "},  // the page wins over a refusal
        {{"--size"}, "!选项“--size”缺少值"},
        {{"-o"}, "!选项“-o”缺少值"},
        {{"--bogus"}, "!无法识别的选项“--bogus”"},
        {{"--bogus=1"}, "!无法识别的选项“--bogus”"},
        {{"-x"}, "!无法识别的选项“-x”"},
        {{"--mono=1"}, "!选项“--mono”不带值"},
        {{"--siz", "1"}, "!无法识别的选项“--siz”"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(c.args), c.read) << (c.args.empty() ? "" : c.args.front());
}

TEST(Options, TheLastOfANameIsTheOneKept) {
    const std::vector<std::string> args{"--size", "1", "--size=2"};
    const auto read = readOptions(args, kSpecs);
    ASSERT_TRUE(read);
    ASSERT_NE(read->last("size"), nullptr);
    EXPECT_EQ(read->last("size")->value, "2");
    // A name that is known but wasn't given yields null, so callers must test before they read the
    // value.
    EXPECT_EQ(read->last("output"), nullptr);
}

}  // namespace
}  // namespace tarvo::cli
