/*
 * Runs the menu against fake services and compares what it writes, byte for byte, with text built
 * here. A test queues lines with type(), runs the whole loop with run_program() or one round with
 * menu_pass(), then reads back the console text, pauses, locks and probes the fakes recorded. The
 * records build up over a test, so one that checks several rounds has to clear them itself. The
 * colour printer is tested apart from the menu, on a fake console it installs and removes by hand.
 */
#include <stdexcept>

#include "color.h"
#include "fakes.h"
#include "tarvo.h"

namespace tarvo {
namespace {

using testing::FakePlatform;

const std::string kBar = "■■■■■■■■■■■■■■■■■■■■■■■■";
const std::string kUnknown = "你输入的命令有误，请按照提示输入!\n";

// The reset comes before the line end, so the colour never reaches the next line.
std::string green(const std::string& s) { return "\x1b[92m" + s + "\x1b[0m\n"; }
std::string yellow(const std::string& s) { return "\x1b[93m" + s + "\x1b[0m\n"; }

std::string menu() {
    return "<cls>" + green(kBar) +
           "0001.打开快捷网址\n0002.快速打开应用\n0003.查看ip及计算机信息\n0004.端口是否被占用\n"
           "0005.查看还有多久下班\n0006.查看下个节假日还有多久\n" +
           yellow("0007.查看存于世间多久[1.7功能]") + "0008.锁屏\n0009.注销\n0010.关机\n" +
           yellow("0011.生成彩色二维码[1.5功能]") + yellow("9999.退出程序[1.6功能]") + green(kBar) +
           "请输入要使用的功能:";
}

using MenuLoop = FakePlatform;

TEST_F(MenuLoop, StartsWithTimeoutAndLoadingLineThenDrawsMenuAndQuitsOn9999) {
    type({"9999", "0008"});
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(tcp.timeout, 3.0);
    // The quit command writes nothing more and reads no further line.
    EXPECT_EQ(out(), green("加载中...请稍候") + menu());
    EXPECT_EQ(console.input.size(), 1u);
    EXPECT_EQ(locker.locks, 0);
    EXPECT_TRUE(pauser.pauses.empty());
}

TEST_F(MenuLoop, CodesAreComparedExactly) {
    // Near misses of real codes: blanks, missing zeros, full-width digits, invalid bytes, and a
    // longer code that begins like a real one. None may be trimmed, converted or matched by its
    // beginning.
    for (const char* code : {"", " 0001", "0001 ", "1", "01", "9999 ", "９９９９", "0012", "\xff\xfe", "00031"}) {
        console.output.clear();
        pauser.pauses.clear();
        type({code});
        menu_pass();
        EXPECT_EQ(out(), menu() + kUnknown) << "code: " << code;
        EXPECT_EQ(pauser.pauses, std::vector<double>{1.5}) << "code: " << code;
    }
    // This record isn't cleared in the loop, so ten codes add up to one command a pass.
    EXPECT_TRUE(commands.ran.size() == 10u);
}

TEST_F(MenuLoop, ClearsTheConsoleAfterEveryScreen) {
    type({"0008", "0008", "9999"});
    run_program();
    EXPECT_EQ(locker.locks, 2);
    EXPECT_EQ(out(), green("加载中...请稍候") + menu() + menu() + menu());
}

TEST_F(MenuLoop, EndOfInputEndsQuietlyAnywhere) {
    // At the menu prompt.
    EXPECT_EQ(run_program(), 0);
    // In the middle of a screen: the port prompt.
    type({"0004"});
    // Input runs out at the port prompt, so the program ends with 0 before a probe is made.
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(tcp.probes.empty());
}

class ThrowingTcp : public testing::FakeTcp {
public:
    // Throws instead of returning a failed Result, so the error takes the path of an unforeseen
    // exception.
    Result<void> connectAndShutdown(const std::string&, int) override { throw std::runtime_error("boom"); }
};

TEST_F(MenuLoop, AnUnexpectedFailureInAScreenIsAnsweredAndTheMenuGoesOn) {
    ThrowingTcp throwing;
    auto s = platform::services();
    s.tcp = &throwing;
    platform::setServices(s);
    type({"0004", "80", "9999"});
    EXPECT_EQ(run_program(), 0);
    // The message follows the prompt on the same line because typed input isn't echoed into the
    // recorded output.
    EXPECT_NE(out().find("请输入端口号:(1-65535)程序出错：boom\n"), std::string::npos);
    EXPECT_EQ(pauser.pauses, std::vector<double>{1.5});
}

TEST(ColourPrinter, WrapsWholeTextAndResetsAfterIt) {
    testing::FakeConsole console;
    platform::Services s = platform::nativeServices();
    s.console = &console;
    platform::setServices(s);
    printX.green("");
    printX.red("a\nb");
    Color::cyan("c");
    Color::yellow("黄");
    EXPECT_EQ(console.output, "\x1b[92m\x1b[0m\n\x1b[91ma\nb\x1b[0m\n\x1b[94mc\x1b[0m\n\x1b[93m黄\x1b[0m\n");
    // The console is a local, so the global services must stop pointing at it before the test
    // returns.
    platform::setServices(platform::nativeServices());
}

}  // namespace
}  // namespace tarvo
