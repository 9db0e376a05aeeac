// The Windows implementations, run under Wine in CI. Wine stubs LockWorkStation
// and speech and pretends ShellExecuteExW worked, so those are checked through
// their seams; sockets, the clock and the UTF-16 conversions are the real ones.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fakes.h"
#include "scratch.h"
#include "paths/handed_path.h"
#include "platform/windows/native.h"

namespace tarvo {
namespace {

using namespace platform::windows;
using platform::InputLine;
using platform::SystemCommand;

// A line over the limit comes back without its text, with just the flag set.
const InputLine kTooLong{{}, true};

// A path with Chinese, a blank and a character outside the BMP (a surrogate pair in UTF-16).
const std::string kTarget = "C:\\工具 箱\\\xF0\xA0\x80\x80记事本.exe";
// The surrogate pair D840 DC00 is U+20000, the same character as the four bytes F0 A0 80 80 above.
const std::wstring kTargetWide = L"C:\\工具 箱\\\xD840\xDC00记事本.exe";

TEST(WindowsText, ConvertsBetweenUtf8AndUtf16Exactly) {
    EXPECT_EQ(widen(kTarget), kTargetWide);
    EXPECT_EQ(narrow(kTargetWide), kTarget);
    EXPECT_EQ(widen(""), L"");
    EXPECT_EQ(narrow(L"\u3000８０"), "\u3000８０");
    // Broken input never passes through unnoticed: it becomes U+FFFD.
    EXPECT_EQ(widen("a\xFF"), L"a\xFFFD");
    // D800 is the first half of a pair with nothing after it. EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(narrow(std::wstring(L"a") + wchar_t(0xD800)), "a\xEF\xBF\xBD");
}

// The seam is a plain function pointer, which cannot carry state, so the fake records into
// globals. Tests clear the list before they count calls.
std::vector<std::wstring> executed;
unsigned long executeResult = ERROR_SUCCESS;
unsigned long fakeExecute(const wchar_t* file) {
    executed.emplace_back(file);
    return executeResult;
}

TEST(WindowsShell, HandsTheWholeTargetToTheShellAsUtf16) {
    // The code the fake returns, and the reason expected at the end of the message.
    struct Case {
        unsigned long result;
        bool ok;
        const char* reason;
    };
    // A code without a text of its own, such as 1234, is reported by its number.
    const Case cases[] = {
        {ERROR_SUCCESS, true, ""},
        {ERROR_FILE_NOT_FOUND, false, "系统找不到指定的文件"},
        {ERROR_NO_ASSOCIATION, false, "没有与之关联的程序"},
        {ERROR_ACCESS_DENIED, false, "拒绝访问"},
        {ERROR_CANCELLED, false, "操作已被取消"},
        {1234, false, "错误代码 1234"},
    };
    for (const auto& c : cases) {
        executed.clear();
        executeResult = c.result;
        ShellExecuteOpener shell(&fakeExecute);
        const auto file = shell.open(kTarget);
        EXPECT_EQ(file.ok(), c.ok) << c.result;
        // Has to be an ASSERT, as the next line indexes the list.
        ASSERT_EQ(executed.size(), 1u);
        EXPECT_EQ(executed[0], kTargetWide);
        EXPECT_EQ(file.error(), c.ok ? "" : "无法打开 " + kTarget + "：" + c.reason);

        executed.clear();
        ShellExecuteBrowser browser(&fakeExecute);
        // The blank, the Chinese and the query go through unchanged; nothing is percent-encoded on
        // the way.
        const auto address = browser.openUrl("https://例子.cn/a b?q=二");
        EXPECT_EQ(address.ok(), c.ok);
        ASSERT_EQ(executed.size(), 1u);
        EXPECT_EQ(executed[0], L"https://例子.cn/a b?q=二");
        EXPECT_EQ(address.error(), c.ok ? "" : "无法打开网址 https://例子.cn/a b?q=二：" + std::string(c.reason));
    }
    // Later tests use the same fake and expect it to succeed.
    executeResult = ERROR_SUCCESS;
}

TEST(WindowsShell, AProgramPathKeptInItsQuotesOpensWithoutThem) {
    // As "Copy as path" gives it, for a real file in a folder with a blank and Chinese.
    testing::ScratchDir dir;
    const auto folder = dir.path() / L"工具 箱";
    std::filesystem::create_directories(folder);
    const auto program = folder / L"记事本.exe";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is opened.
    std::ofstream(program) << "MZ";
    const std::string path = narrow(program.wstring());
    struct Case {
        std::string stored;
        std::wstring opened;
    };
    // A pair of double quotes round the whole text is dropped, along with blanks outside it,
    // whether or not the target exists on disk. Single quotes may be part of a file name and stay.
    const Case cases[] = {
        {"\"" + path + "\"", program.wstring()},
        {" \"" + path + "\" ", program.wstring()},
        {"\"notepad\"", L"notepad"},  // found by the shell, not on disk
        {path, program.wstring()},
        {"'" + path + "'", L"'" + program.wstring() + L"'"},  // only double quotes, as Windows writes them
        {"\"https://例子.cn\"", L"https://例子.cn"},
    };
    for (const auto& c : cases) {
        executed.clear();
        ShellExecuteOpener shell(&fakeExecute);
        const auto opened = paths::openStored(shell, c.stored);
        EXPECT_TRUE(opened.ok()) << opened.error();
        ASSERT_EQ(executed.size(), 1u);
        EXPECT_EQ(executed[0], c.opened) << c.stored;
    }
    // The browser takes addresses as stored.
    executed.clear();
    // The quotes survive here because removing them is the work of paths::openStored, which the
    // browser does not go through.
    EXPECT_TRUE(ShellExecuteBrowser(&fakeExecute).openUrl("\"https://例子.cn\"").ok());
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0], L"\"https://例子.cn\"");
}

TEST(WindowsShell, TextWithANulIsRefusedRatherThanOpenedCutShort) {
    executed.clear();
    const std::string withNul("http://a\0b", 10);
    EXPECT_FALSE(ShellExecuteBrowser(&fakeExecute).openUrl(withNul).ok());
    const auto opened = ShellExecuteOpener(&fakeExecute).open(withNul);
    EXPECT_FALSE(opened.ok());
    EXPECT_TRUE(executed.empty());
    EXPECT_NE(opened.error().find("空字符（NUL）"), std::string::npos) << opened.error();
}

TEST(WindowsShell, AMissingProgramIsReportedByTheRealShell) {
    // Without an argument the opener uses the real shell function instead of a fake.
    ShellExecuteOpener shell;
    const auto opened = shell.open("C:\\没有这个目录\\没有这个程序.exe");
    EXPECT_FALSE(opened.ok());
    const std::string& error = opened.error();
    // The file or, on some Windows versions, the path is what is missing.
    EXPECT_EQ(error.rfind("无法打开 C:\\没有这个目录\\没有这个程序.exe：系统找不到指定的", 0), 0u) << error;
}

int lockCalls = 0;
// The calling convention has to match that of LockWorkStation, whose place this takes.
int __stdcall fakeLock() {
    ++lockCalls;
    return FALSE;  // a refused lock is not looked at
}

TEST(WindowsLock, CallsTheLockFunctionOnceAndReturns) {
    WinLocker locker(&fakeLock);
    EXPECT_TRUE(locker.lock().ok());  // a refused lock is not looked at
    EXPECT_EQ(lockCalls, 1);
}

std::vector<std::wstring> spoken;
long speakResult = S_OK;
long fakeSpeak(const wchar_t* text) {
    spoken.emplace_back(text);
    return speakResult;
}

// An HRESULT is a failure when its top bit is set, which makes it negative as a long. S_FALSE is 1
// and so still counts as spoken.
TEST(WindowsSpeech, AnyFailingResultMeansNotSpoken) {
    struct Case {
        long hr;
        bool ok;
    };
    const Case cases[] = {{S_OK, true}, {S_FALSE, true}, {E_FAIL, false},
                          {REGDB_E_CLASSNOTREG, false}, {static_cast<long>(0x80045003L), false}};
    for (const auto& c : cases) {
        spoken.clear();
        speakResult = c.hr;
        SapiSpeech speech(&fakeSpeak);
        EXPECT_EQ(speech.speak("离下班还有 1 小时 <2> 分").ok(), c.ok) << std::hex << c.hr;
        ASSERT_EQ(spoken.size(), 1u);
        // The angle brackets arrive as typed, neither removed nor escaped before the speech seam.
        EXPECT_EQ(spoken[0], L"离下班还有 1 小时 <2> 分");
    }
}

TEST(WindowsSpeech, ChoosesTheFirstSimplifiedChineseVoiceElseTheDefault) {
    using Languages = std::vector<std::wstring>;
    // Holds one entry a voice, with language ids in hexadecimal separated by semicolons; 804 is
    // Chinese as used in mainland China. The result is the index of a voice, and nullopt leaves
    // the choice to the system.
    struct Case {
        Languages languages;
        std::optional<std::size_t> chosen;
    };
    // Ids are compared whole, so 80 and 8040 do not match 804, while leading zeros and blanks
    // round an id do not matter. In the fifth case voice 1 wins because 804 is second in its list,
    // although voice 2 has nothing else.
    const Case cases[] = {
        {{}, std::nullopt},                                  // no voices at all, as under Wine
        {{L"409", L"809"}, std::nullopt},                    // English only: the default voice
        {{L"404", L"C04", L"8040", L"80", L""}, std::nullopt},  // Traditional Chinese, near misses
        {{L"409", L"804"}, 1},
        {{L"409;9", L"404;804", L"804"}, 1},                 // a list of ids, the first match wins
        {{L"0804", L" 804 ;409"}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(chooseMandarinVoice(c.languages), c.chosen);
}

// Winsock must be started before the first socket call, so the fixture does it around each test.
class WindowsTcp : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running without Winsock.
    void SetUp() override { ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data_), 0); }
    void TearDown() override { WSACleanup(); }

    /// A listener on 127.0.0.1 at a free port; returns the port.
    int listenOnLoopback(SOCKET* s) {
        *s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        // The port stays 0 from the initialiser, which asks the system to pick a free one. That
        // avoids clashes with whatever else runs on the machine.
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(*s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(listen(*s, 4), 0);
        // In and out: the room available before the call, the size used after it.
        int len = sizeof a;
        getsockname(*s, reinterpret_cast<sockaddr*>(&a), &len);
        // The port is stored in network byte order and has to be turned round for the probe.
        return ntohs(a.sin_port);
    }

private:
    WSADATA data_{};
};

TEST_F(WindowsTcp, ListenerIsInUseAndClosedPortIsNot) {
    SOCKET listener = INVALID_SOCKET;
    const int port = listenOnLoopback(&listener);
    WinsockTcpProbe probe;
    probe.setDefaultTimeout(3);
    // Nobody calls accept; the system completes the connection from the listen queue, which is
    // enough for the probe.
    const auto used = probe.connectAndShutdown("127.0.0.1", port);
    EXPECT_TRUE(used.ok()) << used.error();
    // With the listener gone, the same port now refuses, which must be told apart from being in
    // use.
    closesocket(listener);
    EXPECT_EQ(probe.connectAndShutdown("127.0.0.1", port).error(), platform::kRefused);
}

TEST_F(WindowsTcp, ImpossibleTargetsAreNotInUseAndSayWhy) {
    WinsockTcpProbe probe;
    probe.setDefaultTimeout(3);
    EXPECT_FALSE(probe.connectAndShutdown("127.0.0.1", 0).ok());
    // Ports have 16 bits. Without a range check 65536 would wrap to 0 and -1 to 65535, and another
    // port would be probed.
    EXPECT_EQ(probe.connectAndShutdown("127.0.0.1", 65536).error(), platform::kNoSuchPort);
    EXPECT_EQ(probe.connectAndShutdown("127.0.0.1", -1).error(), platform::kNoSuchPort);
    EXPECT_EQ(probe.connectAndShutdown("not an address", 80).error(), std::string(platform::kNotAnAddress) + "not an address");
}

TEST(WindowsClock, ReadsTheLocalTimeWithItsMilliseconds) {
    SYSTEMTIME before{};
    GetLocalTime(&before);
    const auto t = WinClock().now();
    // Read after before, so the year can be equal or, at the turn of the year, one later.
    EXPECT_GE(t.year, before.wYear);
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
    EXPECT_GE(t.day, 1);
    EXPECT_LE(t.day, 31);
    EXPECT_GE(t.nanosecond, 0);
    EXPECT_LT(t.nanosecond, 1000000000L);
    // The system time has milliseconds at best, so 123 ms must appear as 123,000,000 ns.
    EXPECT_EQ(t.nanosecond % 1000000L, 0);
}

TEST(WindowsCommands, EachCommandIsItsFixedLineAndNothingElseReachesTheInterpreter) {
    const struct {
        SystemCommand command;
        const wchar_t* line;
    } cases[] = {{SystemCommand::ClearScreen, L"cls"},
                 {SystemCommand::MachineInformation, L"systeminfo"},
                 {SystemCommand::NetworkInformation, L"ipconfig /all"},
                 {SystemCommand::ShutDown, L"shutdown /s /t 0"},
                 {SystemCommand::LogOff, L"shutdown -l"}};
    for (const auto& c : cases) EXPECT_TRUE(commandLineOf(c.command) == c.line) << static_cast<int>(c.command);

    testing::FakeConsole console;
    CmdCommandRunner runner(console);
    // A value from outside the list (only a cast makes one) is refused before cmd.exe starts;
    // the reason goes back to the screen, which prints it.
    EXPECT_EQ(runner.run(static_cast<SystemCommand>(99)).error(), "不支持的系统命令：99");
    // The runner itself prints nothing about the refusal.
    EXPECT_EQ(console.output, "");
}

/// Points a standard handle somewhere else for the life of the object.
class StdHandleSwap {
public:
    // The old handle is saved in the initialiser list, before the body replaces it. The object
    // does not own h; the caller closes it.
    StdHandleSwap(DWORD which, HANDLE h) : which_(which), saved_(GetStdHandle(which)) { SetStdHandle(which, h); }
    ~StdHandleSwap() { SetStdHandle(which_, saved_); }

private:
    DWORD which_;
    HANDLE saved_;
};

// Reads until the pipe is empty and has no writer left. The caller must close its write end first,
// or ReadFile waits for ever.
std::string readAll(HANDLE h) {
    std::string out;
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
    return out;
}

TEST(WindowsConsole, RedirectedOutputKeepsTheBytesExactly) {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
    {
        // The swap comes before the console so that the console finds the pipe. At the end of the
        // block they go in reverse order, and the real handle is back before the pipe is closed.
        StdHandleSwap swap(STD_OUTPUT_HANDLE, write);
        WinConsole console;
        EXPECT_FALSE(console.isTerminal());
        console.write("\x1b[92m加载中\x1b[0m\n");
        // Ends without a line break, so text after the last LF has to come out as well.
        console.write("第二行\n|");
        console.flush();
    }
    // Ends the stream for readAll. The few bytes written so far wait in the pipe's buffer.
    CloseHandle(write);
    // LF stays LF, and the UTF-8 and escape sequences pass untouched.
    EXPECT_EQ(readAll(read), "\x1b[92m加载中\x1b[0m\n第二行\n|");
    CloseHandle(read);
}

TEST(WindowsConsole, RedirectedInputGivesLinesWithoutTheirEndsWithinTheBound) {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 1 << 16));
    const std::string full(platform::kLineLimit, 'x');
    // In order: a CRLF line, full-width text, an empty line, one line exactly at the limit, one a
    // byte over it, one three times as long, and a last line without an end.
    const std::string typed = "0004\r\n\u3000８０\n\n" + full + "\r\n" + full + "y\n" +
                              std::string(3 * platform::kLineLimit, 'z') + "\nlast";
    // More than the pipe holds: written while the console reads.
    std::thread writer([&] {
        // WriteFile blocks while the pipe is full, so on the test's own thread it would wait for a
        // reader that has not started.
        DWORD written = 0;
        WriteFile(write, typed.data(), static_cast<DWORD>(typed.size()), &written, nullptr);
        // Closing the write end is what the console sees as the end of input.
        CloseHandle(write);
    });
    {
        StdHandleSwap swap(STD_INPUT_HANDLE, read);
        WinConsole console;
        EXPECT_EQ(console.readLine(), InputLine{"0004"});
        EXPECT_EQ(console.readLine(), InputLine{"\u3000８０"});
        EXPECT_EQ(console.readLine(), InputLine{""});
        // The CR before the LF belongs to the line end and does not count towards the limit.
        EXPECT_EQ(console.readLine(), InputLine{full});
        EXPECT_EQ(console.readLine(), kTooLong);
        // A line that is too long is consumed up to its LF. Were the rest left in the pipe, it
        // would come back as further lines and "last" would not follow.
        EXPECT_EQ(console.readLine(), kTooLong);
        EXPECT_EQ(console.readLine(), InputLine{"last"});
        EXPECT_EQ(console.readLine(), std::nullopt);
    }
    // Joined before typed, which the thread uses by reference, goes out of scope.
    writer.join();
    CloseHandle(read);
}

TEST(WindowsConsole, AFinalCrEndsTheLastLineAndACrInsideIsText) {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 1 << 16));
    const std::string typed = "a\rb\np1\r";
    DWORD written = 0;
    // Just a few bytes, which fit in the pipe, so no second thread is needed.
    ASSERT_TRUE(WriteFile(write, typed.data(), static_cast<DWORD>(typed.size()), &written, nullptr));
    CloseHandle(write);
    {
        StdHandleSwap swap(STD_INPUT_HANDLE, read);
        WinConsole console;
        EXPECT_EQ(console.readLine(), InputLine{"a\rb"});
        // There is no LF after this CR; the end of input completes the line end.
        EXPECT_EQ(console.readLine(), InputLine{"p1"});
        EXPECT_EQ(console.readLine(), std::nullopt);
    }
    CloseHandle(read);
}

TEST(WindowsConsole, ConsoleLinesOutlastReadsCutShortByCtrlC) {
    using Kind = ConsoleChunk::Kind;
    const ConsoleChunk interrupted{Kind::Interrupted, {}};
    // A default chunk stands for a failed read, which ends the input.
    const ConsoleChunk failed{};
    auto text = [](const std::wstring& t) { return ConsoleChunk{Kind::Text, t}; };
    // A line typed as the console hands it over: chunks of 256 units, then the line end.
    auto typed = [&](const std::wstring& line) {
        std::vector<ConsoleChunk> reads;
        // Long lines arrive in pieces, so the reader has to join them and keep count across
        // chunks.
        for (size_t at = 0; at < line.size(); at += 256) reads.push_back(text(line.substr(at, 256)));
        reads.push_back(text(L"\r\n"));
        return reads;
    };
    struct Case {
        std::vector<ConsoleChunk> reads;
        std::optional<InputLine> line;
    };
    const size_t limit = platform::kLineLimit;
    // Text already read before a failure is still returned as a line. Ctrl-Z (1A) at the start of
    // a line ends the input, even when what follows would be too long. The character outside the
    // BMP arrives as two UTF-16 units and must come out as one four-byte sequence.
    const Case cases[] = {
        {{text(L"00"), text(L"01\r\n")}, InputLine{"0001"}},
        {{text(L"中文 \U00020000\r\n")}, InputLine{"中文 \U00020000"}},
        // Ctrl-C is not the end of input: the program is being ended, or Ctrl-C is ignored.
        {{interrupted, text(L"9999\r\n")}, InputLine{"9999"}},
        {{interrupted, interrupted, failed}, std::nullopt},
        {{std::vector<ConsoleChunk>(300, interrupted)}, std::nullopt},  // not read for ever
        {{failed}, std::nullopt},
        {{text(L"ab"), failed}, InputLine{"ab"}},
        {{text(L"\x1a\r\n")}, std::nullopt},
        {{text(L"\r\n")}, InputLine{""}},
        // The bound is in UTF-8 bytes: 21,845 Chinese characters fit, one more does not.
        {typed(std::wstring(limit, L'x')), InputLine{std::string(limit, 'x')}},
        {typed(std::wstring(limit + 1, L'x')), kTooLong},
        {typed(std::wstring(limit / 3, L'中')), InputLine{[&] {
             std::string s;
             for (size_t i = 0; i < limit / 3; ++i) s += "中";
             return s;
         }()}},
        {typed(std::wstring(limit / 3 + 1, L'中')), kTooLong},
        {typed(L"\x1a" + std::wstring(3 * limit, L'x')), std::nullopt},
    };
    for (const auto& c : cases) {
        size_t next = 0;
        // Once the script is used up, further reads fail, so a reader that asks for more gets the
        // end of input and does not index past the vector.
        const auto line = readConsoleLine([&] { return next < c.reads.size() ? c.reads[next++] : failed; });
        // Shows the first 40 bytes of the expected line, as some are as long as the limit.
        EXPECT_EQ(line, c.line) << ::testing::PrintToString(c.line ? c.line->text.substr(0, 40) : "(end)");
    }
}

TEST(WindowsConsole, NoConsoleAtAllIsNotAnError) {
    // Null standard handles are what a program started without a console gets. Both are swapped
    // before WinConsole is constructed.
    StdHandleSwap out(STD_OUTPUT_HANDLE, nullptr);
    StdHandleSwap in(STD_INPUT_HANDLE, nullptr);
    WinConsole console;
    EXPECT_FALSE(console.isTerminal());
    console.write("无处可写\n");
    console.flush();
    EXPECT_EQ(console.readLine(), std::nullopt);
}

TEST(WindowsProgress, OffATerminalDrawsTheFinalStateOnce) {
    testing::FakeConsole console;
    platform::ConsoleProgressBar bar(console);
    bar.begin(4);
    // Two steps more than the total; the bar must stop at 4/4.
    for (int i = 0; i < 6; ++i) bar.advance();
    // Nothing is drawn before close when the output is not a terminal, since the steps could not
    // be drawn over each other.
    EXPECT_EQ(console.output, "");
    bar.close();
    EXPECT_NE(console.output.find("| 4/4\n"), std::string::npos);
    EXPECT_EQ(console.output.find('\r'), std::string::npos);  // a log gets no carriage returns
}

}  // namespace
}  // namespace tarvo
