/*
 * Drives the system screens (machine information, lock, countdowns and port probe) through fakes
 * that record what would have reached the system. Commands also leave a marker in the console
 * text, so comparing out() checks their order against the printed lines. Pauses are recorded as
 * seconds. The fakes gather records throughout a test, so loops clear them before each case.
 */
#include "fakes.h"
#include "tarvo.h"

namespace tarvo {
namespace {

using SystemTools = testing::FakePlatform;

const std::string kGreenBar = "\x1b[92m■■■■■■■■■■■■■■■■■■■■■■■■\x1b[0m\n";

TEST_F(SystemTools, MachineInformationRunsBothCommandsBetweenBarsThenWaits30Seconds) {
    get_ipinfo();
    // The two markers have no line break after them, which is why the second bar follows directly
    // on the same line.
    EXPECT_EQ(out(), kGreenBar + "<systeminfo><ipconfig /all>" + kGreenBar + "\x1b[92m显示30秒\x1b[0m\n");
    EXPECT_EQ(pauser.pauses, std::vector<double>{30});
}

TEST_F(SystemTools, LockCallsTheSystemOnceAndNothingElse) {
    LockWorkStation();
    EXPECT_EQ(locker.locks, 1);
    EXPECT_EQ(out(), "");
    EXPECT_TRUE(pauser.pauses.empty());
}

TEST_F(SystemTools, AReasonFromThePlatformIsShownOnALineOfItsOwnWithoutAPause) {
    locker.failWith = "无法启动 loginctl：系统中找不到这个程序";
    LockWorkStation();
    EXPECT_EQ(out(), "无法启动 loginctl：系统中找不到这个程序\n");
    EXPECT_TRUE(pauser.pauses.empty());

    console.output.clear();
    commands.failWith = "无法启动 systemctl：系统中找不到这个程序";
    // The command fails only after the countdown has run. The five pauses below are the
    // countdown's own, so a failure adds none.
    shutdown();
    std::string expected;
    for (int d = 4; d >= 0; --d) expected += std::to_string(d) + "秒后关机\n";
    EXPECT_EQ(out(), expected + "<shutdown /s /t 0>无法启动 systemctl：系统中找不到这个程序\n");
    EXPECT_EQ(pauser.pauses, std::vector<double>(5, 1.0));
}

TEST_F(SystemTools, CountdownsWriteFiveLinesOneSecondApartThenRunTheirCommand) {
    struct {
        void (*screen)();
        const char* word;
        platform::SystemCommand command;
        // The text the fake command writes between angle brackets, checked alongside the recorded
        // enum value.
        const char* marker;
    } cases[] = {{zhuxiao, "秒后注销", platform::SystemCommand::LogOff, "shutdown -l"},
                 {shutdown, "秒后关机", platform::SystemCommand::ShutDown, "shutdown /s /t 0"}};
    for (const auto& c : cases) {
        console.output.clear();
        pauser.pauses.clear();
        commands.ran.clear();
        c.screen();
        std::string expected;
        // From 4 down to 0 makes five lines, each matched by a pause of one second.
        for (int d = 4; d >= 0; --d) expected += std::to_string(d) + c.word + "\n";
        EXPECT_EQ(out(), expected + "<" + c.marker + ">");
        EXPECT_EQ(pauser.pauses, std::vector<double>(5, 1.0));
        EXPECT_EQ(commands.ran, std::vector<platform::SystemCommand>{c.command});
    }
}

// Zeros in front, a sign, single underscores between digits, full-width digits and blanks around
// the number are accepted. Numbers outside the port range count as unused without a connection
// attempt; listening is true in those cases, so a probe made by mistake would change the answer.
TEST_F(SystemTools, PortProbeReadsTheNumberAndAnswersInBothForms) {
    struct {
        const char* typed;
        bool listening;
        int probed;  // -1: no connection attempted
        const char* line;
    } cases[] = {
        {"0080", true, 80, "80已被占用"},
        {"+80", true, 80, "80已被占用"},
        {"8_0", true, 80, "80已被占用"},
        {"\uff18\uff10", true, 80, "80已被占用"},
        {" 443 ", false, 443, "443 未被占用"},
        {"65535", false, 65535, "65535 未被占用"},
        {"65536", true, -1, "65536 未被占用"},
        {"-1", true, -1, "-1 未被占用"},
        {"99999999999999999999999", true, -1, "99999999999999999999999 未被占用"},
    };
    for (const auto& c : cases) {
        console.output.clear();
        pauser.pauses.clear();
        tcp.probes.clear();
        tcp.listening = c.listening;
        EXPECT_EQ(port_is_used(c.typed), c.probed >= 0 && c.listening) << c.typed;
        // The number is shown as read, not as typed: "0080" gives 80. The 23-digit one must still
        // appear in full, so it cannot pass through an ordinary integer type.
        EXPECT_EQ(out(), std::string(c.line) + "\n等待五秒\n") << c.typed;
        EXPECT_EQ(pauser.pauses, std::vector<double>{5}) << c.typed;
        if (c.probed < 0) {
            EXPECT_TRUE(tcp.probes.empty()) << c.typed;
        } else {
            // ASSERT guards the access to probes[0]; the probe must go to the local machine.
            ASSERT_EQ(tcp.probes.size(), 1u) << c.typed;
            EXPECT_EQ(tcp.probes[0], std::make_pair(std::string("127.0.0.1"), c.probed)) << c.typed;
        }
    }
}

TEST_F(SystemTools, PortAnswerThatIsNotANumberGetsAMessageAndThePause) {
    // An underscore is allowed singly but not doubled, and a blank around the number but not
    // inside it.
    for (const char* typed : {"", "abc", "8 0", "8__0", "80端口"}) {
        console.output.clear();
        pauser.pauses.clear();
        EXPECT_FALSE(port_is_used(typed));
        EXPECT_EQ(out(), "端口号必须是一个整数，如 8080\n等待五秒\n") << typed;
        EXPECT_EQ(pauser.pauses, std::vector<double>{5});
    }
    // The loop does not clear the probes, so this one check covers all the answers above.
    EXPECT_TRUE(tcp.probes.empty());
}

}  // namespace
}  // namespace tarvo
