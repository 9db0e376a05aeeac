// The real POSIX platform, with recording stubs standing in for the system programs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "fakes.h"
#include "platform/posix/native.h"
#include "platform/posix/reports.h"
#include "platform/posix/spawn.h"

namespace tarvo::platform::posix {
namespace {

namespace fs = std::filesystem;

/// A private bin directory of recording stubs put first on PATH, with their log.
class StubbedPath : public ::testing::Test {
protected:
    fs::path dir;
    fs::path log;
    std::string oldPath;

    void SetUp() override {
        dir = fs::temp_directory_path() / ("tarvo-stubs-" + std::to_string(getpid()));
        fs::create_directories(dir / "bin");
        log = dir / "log";
        const char* stubs = std::getenv("TARVO_TEST_STUBS");
        ASSERT_NE(stubs, nullptr) << "TARVO_TEST_STUBS names the stub folder";
        for (const char* name : {"loginctl", "systemctl", "xdg-open"})
            fs::create_symlink(fs::path(stubs) / "record", dir / "bin" / name);
        oldPath = std::getenv("PATH");
        setenv("PATH", ((dir / "bin").string() + ":" + oldPath).c_str(), 1);
        setenv("TARVO_STUB_LOG", log.c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(dir);
    }
    std::string recorded() const {
        std::ifstream in(log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

std::string currentUser() { return getpwuid(getuid())->pw_name; }

TEST_F(StubbedPath, SessionCommandsRunTheirLinuxStandInsByNameWithoutAShell) {
    testing::FakeConsole console;
    PosixCommandRunner runner(console);
    PosixLocker locker(console);
    runner.run("shutdown -l");
    runner.run("shutdown /s /t 0");
    locker.lock();
    EXPECT_EQ(recorded(), "loginctl [terminate-user] [" + currentUser() +
                              "]\nsystemctl [poweroff]\nloginctl [lock-session]\n");
    EXPECT_EQ(console.output, "");
}

TEST_F(StubbedPath, OpenersPassTheWholeTextAsOneArgumentAndDoNotWait) {
    XdgBrowser browser;
    XdgShellOpener shell;
    std::string error;
    ASSERT_TRUE(browser.openUrl("https://example.com/a b?x=1&y=$(id)", &error)) << error;
    ASSERT_TRUE(shell.open("/tmp/my file; rm -rf /", &error)) << error;
    // Detached children finish on their own; give them a moment to write.
    std::string log = recorded();
    for (int i = 0; i < 100 && std::count(log.begin(), log.end(), '\n') < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        log = recorded();
    }
    EXPECT_NE(log.find("xdg-open [https://example.com/a b?x=1&y=$(id)]\n"), std::string::npos) << log;
    EXPECT_NE(log.find("xdg-open [/tmp/my file; rm -rf /]\n"), std::string::npos) << log;
}

TEST_F(StubbedPath, AMissingProgramIsOneClearLineAndNoFailure) {
    setenv("PATH", (dir / "empty").c_str(), 1);
    testing::FakeConsole console;
    PosixCommandRunner runner(console);
    runner.run("shutdown /s /t 0");
    EXPECT_EQ(console.output, "无法启动 systemctl：系统中找不到这个程序\n");
    std::string error;
    EXPECT_FALSE(startDetached({"xdg-open", "x"}, &error));
    EXPECT_EQ(error, "无法启动 xdg-open：系统中找不到这个程序");
}

TEST(PosixCommandRunner, ClsAndTheReportsWriteToTheConsole) {
    testing::FakeConsole console;
    PosixCommandRunner runner(console);
    runner.run("cls");
    EXPECT_EQ(console.output, "\x1b[H\x1b[2J\x1b[3J");

    char host[256] = {};
    gethostname(host, sizeof host - 1);
    const std::string machine = machineReport();
    EXPECT_NE(machine.find(std::string("主机名：") + host + "\n"), std::string::npos) << machine;
    for (const char* label : {"操作系统名称：", "内核：Linux ", "系统类型：", "处理器：", "逻辑处理器数：",
                              "物理内存总量：", "可用的物理内存：", "系统启动时间：", "系统运行时间："})
        EXPECT_NE(machine.find(label), std::string::npos) << label;

    const std::string network = networkReport();
    EXPECT_NE(network.find("网络适配器 lo:\n"), std::string::npos) << network;
    EXPECT_NE(network.find("IPv4 地址  . . . . . : 127.0.0.1  子网掩码 255.0.0.0"), std::string::npos) << network;
    EXPECT_NE(network.find("默认网关"), std::string::npos);
    EXPECT_NE(network.find("DNS 服务器"), std::string::npos);
}

/// A listening socket on a loopback address and an ephemeral port.
class Listener {
public:
    explicit Listener(const char* ip) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, ip, &a.sin_addr);
        bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 4) == 0;
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() { close(fd_); }
    int port() const { return port_; }
    bool bound() const { return bound_; }

private:
    int fd_;
    int port_ = 0;
    bool bound_ = false;
};

/// Every line StdConsole reads from this input, until the end.
std::vector<std::string> linesOf(const std::string& input) {
    std::string copy = input;  // fmemopen wants a writable buffer
    std::FILE* in = fmemopen(copy.data(), copy.size(), "r");
    std::vector<std::string> lines;
    if (in == nullptr) return {"(fmemopen failed)"};
    StdConsole console(in, stdout);
    while (auto line = console.readLine()) lines.push_back(*line);
    std::fclose(in);
    return lines;
}

TEST(PosixConsole, LinesEndInLfCrLfOrAFinalCr) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* input;
        Lines lines;
    };
    const Case cases[] = {
        {"0002\n100\nn1\np1\r", {"0002", "100", "n1", "p1"}},
        {"9999\r", {"9999"}},
        {"0004\r\n\u3000\uff18\uff10\n\nlast", {"0004", "\u3000\uff18\uff10", "", "last"}},
        // Only a CR before LF or before the end of input is a line end.
        {"a\rb\n\rc\r\r\n", {"a\rb", "\rc\r"}},
        {"\r", {""}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(linesOf(c.input), c.lines) << ::testing::PrintToString(c.input);
}

TEST(PosixTcpProbe, TellsListenersFromClosedPorts) {
    PosixTcpProbe probe;
    probe.setDefaultTimeout(3);
    Listener open("127.0.0.1");
    ASSERT_TRUE(open.bound());
    EXPECT_TRUE(probe.connectAndShutdown("127.0.0.1", open.port()));

    Listener elsewhere("127.0.0.2");  // another address of this machine, not 127.0.0.1
    if (elsewhere.bound()) {
        EXPECT_FALSE(probe.connectAndShutdown("127.0.0.1", elsewhere.port()));
    }

    const int closedPort = [] {
        Listener l("127.0.0.1");
        return l.port();
    }();
    EXPECT_FALSE(probe.connectAndShutdown("127.0.0.1", closedPort));
    EXPECT_FALSE(probe.connectAndShutdown("127.0.0.1", 0));
    EXPECT_FALSE(probe.connectAndShutdown("127.0.0.1", 65536));
    EXPECT_FALSE(probe.connectAndShutdown("not an address", 80));
}

TEST(PosixClockAndPause, ReadTheRealClockAndSleep) {
    PosixClock clock;
    const auto t = clock.now();
    EXPECT_GE(t.year, 2021);
    EXPECT_GE(t.nanosecond, 0);
    EXPECT_LT(t.nanosecond, 1000000000);
    PosixPauser pauser;
    const auto start = std::chrono::steady_clock::now();
    pauser.pause(0.05);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
}

}  // namespace
}  // namespace tarvo::platform::posix
