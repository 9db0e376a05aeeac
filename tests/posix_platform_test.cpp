// The real POSIX platform, with recording stubs standing in for the system programs.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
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
#include "scratch.h"
#include "paths/handed_path.h"
#include "platform/files.h"
#include "platform/posix/native.h"
#include "platform/posix/program.h"
#include "platform/posix/spawn.h"

namespace tarvo::platform::posix {
namespace {

namespace fs = std::filesystem;

/// A stored program path opened as the shortcut screen opens it.
Result<void> openStoredProgram(const std::string& stored) {
    XdgShellOpener shell;
    return paths::openStored(shell, stored);
}

/// A private bin directory of recording stubs put first on PATH, with their log.
class StubbedPath : public ::testing::Test {
protected:
    // Named after the process id, so test processes running at the same time don't share stubs or
    // logs.
    fs::path dir;
    // SetUp only names this file; it comes into being when a stub first writes to it.
    fs::path log;
    std::string oldPath;

    // The order matters: oldPath and dir are set before the fatal check below, because TearDown
    // still runs after a failed SetUp and uses both.
    void SetUp() override {
        oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        dir = fs::temp_directory_path() / ("tarvo-stubs-" + std::to_string(getpid()));
        fs::create_directories(dir / "bin");
        log = dir / "log";
        const char* stubs = std::getenv("TARVO_TEST_STUBS");
        ASSERT_NE(stubs, nullptr) << "TARVO_TEST_STUBS names the stub folder";
        // One script serves under three names, and each log line opens with the name it was called
        // by.
        for (const char* name : {"loginctl", "systemctl", "xdg-open"})
            fs::create_symlink(fs::path(stubs) / "record", dir / "bin" / name);
        // The stubs come first and so shadow real programs of the same name; the old entries stay
        // behind them for everything else.
        setenv("PATH", ((dir / "bin").string() + ":" + oldPath).c_str(), 1);
        setenv("TARVO_STUB_LOG", log.c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(dir);
    }
    // Gives an empty string while the log doesn't exist yet, so callers can poll it before a child
    // has written.
    std::string recorded() const {
        std::ifstream in(log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// Taken from the real user id rather than from an environment variable, which might be unset or
// differ.
std::string currentUser() { return getpwuid(getuid())->pw_name; }

TEST_F(StubbedPath, SessionCommandsRunTheirLinuxStandInsByNameWithoutAShell) {
    testing::FakeConsole console;
    PosixCommandRunner runner(console);
    PosixLocker locker;
    EXPECT_TRUE(runner.run(SystemCommand::LogOff).ok());
    EXPECT_TRUE(runner.run(SystemCommand::ShutDown).ok());
    EXPECT_TRUE(locker.lock().ok());
    EXPECT_EQ(recorded(), "loginctl [terminate-user] [" + currentUser() +
                              "]\nsystemctl [poweroff]\nloginctl [lock-session]\n");
    EXPECT_EQ(console.output, "");
}

TEST_F(StubbedPath, OpenersPassTheWholeTextAsOneArgumentAndDoNotWait) {
    XdgBrowser browser;
    XdgShellOpener shell;
    // A shell would split this at the space and the ampersand and run the part in $(...). Coming
    // back inside a single pair of brackets, it was passed on untouched.
    const auto url = browser.openUrl("https://example.com/a b?x=1&y=$(id)");
    ASSERT_TRUE(url.ok()) << url.error();
    const auto file = shell.open("/tmp/my file; rm -rf /");
    ASSERT_TRUE(file.ok()) << file.error();
    // Detached children finish on their own; give them a moment to write.
    std::string log = recorded();
    // Waits for one line from each opener, at most 100 rounds of 20 ms, about two seconds. The
    // local log is the text read so far and hides the fixture's path of the same name.
    for (int i = 0; i < 100 && std::count(log.begin(), log.end(), '\n') < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        log = recorded();
    }
    // Searched for rather than compared as a whole, since two detached children may write in
    // either order.
    EXPECT_NE(log.find("xdg-open [https://example.com/a b?x=1&y=$(id)]\n"), std::string::npos) << log;
    EXPECT_NE(log.find("xdg-open [/tmp/my file; rm -rf /]\n"), std::string::npos) << log;
}

TEST_F(StubbedPath, AMissingProgramIsOneClearLineAndNoFailure) {
    setenv("PATH", (dir / "empty").c_str(), 1);
    testing::FakeConsole console;
    PosixCommandRunner runner(console);
    PosixLocker locker;
    // The reason goes back to the screen, which prints it; nothing is written here.
    EXPECT_EQ(runner.run(SystemCommand::ShutDown).error(), "无法启动 systemctl：系统中找不到这个程序");
    EXPECT_EQ(locker.lock().error(), "无法启动 loginctl：系统中找不到这个程序");
    EXPECT_EQ(console.output, "");
    const auto started = startDetached({"xdg-open", "x"});
    EXPECT_FALSE(started.ok());
    EXPECT_EQ(started.error(), "无法启动 xdg-open：系统中找不到这个程序");
}

/// Saved programs opened as a double click would, with only stand-ins on PATH: each records
/// how it was started.
class LaunchRules : public StubbedPath {
protected:
    std::string oldHome;
    void SetUp() override {
        oldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
        StubbedPath::SetUp();
        if (HasFatalFailure()) return;  // no stub folder: nothing here can be set up
        setenv("HOME", dir.c_str(), 1);
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (dir / "none").c_str(), 1);
        for (const char* name : {"loginctl", "systemctl", "xdg-open"}) fs::remove(dir / "bin" / name);
        // Nothing from the system: the stand-ins find their own tools.
        setenv("PATH", (dir / "bin").c_str(), 1);
        for (const char* name : {"xdg-open", "gio", "gtk-launch", "mytool"}) stub(dir / "bin" / name);
    }
    void TearDown() override {
        setenv("HOME", oldHome.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_DATA_DIRS");
        StubbedPath::TearDown();
    }
    static void stub(const fs::path& where) {
        fs::create_directories(where.parent_path());
        fs::copy_file(fs::path(std::getenv("TARVO_TEST_STUBS")) / "record-detached", where);
    }
    /// Opens the stored text and gives the one line its stand-in recorded.
    std::string opened(const std::string& stored) {
        fs::remove(log);
        const auto started = openStoredProgram(stored);
        EXPECT_TRUE(started.ok()) << stored << ": " << started.error();
        std::string line = recorded();
        for (int i = 0; i < 250 && line.find('\n') == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            line = recorded();
        }
        return line;
    }
};

// The end of each expected record: the program leads its own session and has all three standard
// streams on /dev/null.
constexpr const char* kDetached = " own-session in=/dev/null out=/dev/null err=/dev/null\n";

TEST_F(LaunchRules, ProgramsStartThemselvesDetachedAndEverythingElseGoesToXdgOpen) {
    // A script in a folder whose names would break any shell command line.
    const fs::path tools = dir / "my tools; $(id)";
    stub(tools / "run \"it\" 'now'.sh");
    std::ofstream(dir / "notes.txt") << "a document";
    std::ofstream(dir / "marked.txt") << "a document on a disk that marks every file executable";
    // The executable bit alone must not make a text file a program; the case below expects it to
    // go to xdg-open.
    fs::permissions(dir / "marked.txt", fs::perms::owner_exec, fs::perm_options::add);
    fs::create_directories(dir / "data/applications/office");
    std::ofstream(dir / "data/applications/office/writer.desktop") << "[Desktop Entry]\n";
    std::ofstream(dir / "Desktop.desktop") << "[Desktop Entry]\n";

    struct Case {
        std::string stored;
        std::string expected;
    };
    // Covers a full path, a bare name found on PATH, surrounding quotes that are dropped and a
    // leading ~ that is expanded. Documents, folders, addresses and unknown names fall to
    // xdg-open, and a desktop entry goes to gio.
    const Case cases[] = {
        {(tools / "run \"it\" 'now'.sh").string(), "run \"it\" 'now'.sh" + std::string(kDetached)},
        {"mytool", "mytool" + std::string(kDetached)},
        {"\"mytool\"", "mytool" + std::string(kDetached)},
        {"~/my tools; $(id)/run \"it\" 'now'.sh", "run \"it\" 'now'.sh" + std::string(kDetached)},
        {"\"" + (dir / "notes.txt").string() + "\"", "xdg-open [" + (dir / "notes.txt").string() + "]" + kDetached},
        {(dir / "marked.txt").string(), "xdg-open [" + (dir / "marked.txt").string() + "]" + kDetached},
        {tools.string(), "xdg-open [" + tools.string() + "]" + kDetached},
        {"no such program", "xdg-open [no such program]" + std::string(kDetached)},
        {"https://example.com/?a=1 b", "xdg-open [https://example.com/?a=1 b]" + std::string(kDetached)},
        {(dir / "Desktop.desktop").string(), "gio [launch] [" + (dir / "Desktop.desktop").string() + "]" + kDetached},
    };
    for (const auto& c : cases) EXPECT_EQ(opened(c.stored), c.expected) << c.stored;

    // Without gio, gtk-launch takes an installed entry by its desktop file id.
    fs::remove(dir / "bin/gio");
    // The id is the path below the applications folder with slashes turned into dashes:
    // office/writer.desktop becomes office-writer.desktop.
    EXPECT_EQ(opened((dir / "data/applications/office/writer.desktop").string()),
              "gtk-launch [office-writer.desktop]" + std::string(kDetached));
    // An entry kept anywhere else has no id: xdg-open gets it.
    EXPECT_EQ(opened((dir / "Desktop.desktop").string()),
              "xdg-open [" + (dir / "Desktop.desktop").string() + "]" + kDetached);
}

TEST_F(LaunchRules, AProgramThatCannotStartIsOneClearReason) {
    std::ofstream(dir / "broken") << "#!/no/such/interpreter\n";
    fs::permissions(dir / "broken", fs::perms::owner_exec, fs::perm_options::add);
    const auto broken = openStoredProgram((dir / "broken").string());
    EXPECT_FALSE(broken.ok());
    EXPECT_EQ(broken.error(), "无法启动 " + (dir / "broken").string() + "：系统中找不到这个程序");
    fs::remove(dir / "bin/xdg-open");
    const auto document = openStoredProgram("notes.txt");
    EXPECT_FALSE(document.ok());
    EXPECT_EQ(document.error(), "无法启动 xdg-open：系统中找不到这个程序");
    const auto address = XdgBrowser().openUrl("https://example.com");
    EXPECT_FALSE(address.ok());
    EXPECT_EQ(address.error(), "无法启动 xdg-open：系统中找不到这个程序");
}

TEST(PosixCommandRunner, ClsAndTheReportsWriteToTheConsole) {
    testing::FakeConsole console;
    PosixCommandRunner runner(console);
    EXPECT_TRUE(runner.run(SystemCommand::ClearScreen).ok());
    EXPECT_EQ(console.output, "\x1b[H\x1b[2J\x1b[3J");
    // Only a cast makes a value outside the list; it is refused and nothing is written.
    EXPECT_EQ(runner.run(static_cast<SystemCommand>(99)).error(), "不支持的系统命令：99");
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

TEST(ProgramLocation, FoundFromHowItWasStartedWhereTheSystemDoesNotSay) {
    testing::ScratchDir scratch;
    // Resolved first, because the temporary folder may itself lie behind a link and the results
    // are compared with link-free paths.
    const fs::path dir = fs::canonical(scratch.path());
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "plain");
    fs::create_directories(dir / "links");
    std::ofstream(dir / "bin/tool") << "#!/bin/sh\n";
    fs::permissions(dir / "bin/tool", fs::perms::owner_exec, fs::perm_options::add);
    std::ofstream(dir / "plain/tool") << "not executable";
    fs::create_symlink("../bin/tool", dir / "links/tool");
    const fs::path tool = dir / "bin/tool";

    struct Case {
        std::string argv0;
        fs::path workingDir;
        std::string path;
        fs::path found;  // empty: nothing
    };
    // A name with a slash is taken relative to the working directory, without PATH. A bare name
    // walks PATH in order: in the fourth case /no/such has no tool and plain/tool isn't
    // executable, so bin/tool wins.
    const Case cases[] = {
        {tool.string(), "/", "", tool},
        {"bin/tool", dir, "", tool},
        {"./links/tool", dir, "", tool},  // a link leads to the program itself
        {"tool", dir, "/no/such:" + (dir / "plain").string() + ":" + (dir / "bin").string(), tool},
        {"tool", dir / "bin", "/no/such::/also/not", tool},  // an empty entry is the working directory
        {"tool", dir, "bin", tool},                           // a relative entry too
        {"tool", dir, (dir / "plain").string(), {}},
        {"plain/tool", dir, "", {}},
        {"missing", dir, (dir / "bin").string(), {}},
        {"", dir, (dir / "bin").string(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(startedProgram(c.argv0, c.workingDir, c.path), c.found) << c.argv0 << " in " << c.workingDir;

    // The system's own link wins; without one, the name the program was started by is followed.
    EXPECT_EQ(programFile("/proc/self/exe"), fs::read_symlink("/proc/self/exe"));
    {
        testing::WorkingDir startedIn(dir);
        // The name is relative, so it leads to the tool later only if the working directory of
        // this moment is remembered with it.
        platform::rememberStartedAs("bin/tool");
    }
    // Followed from where the program started, not from the working directory of now.
    EXPECT_EQ(programFile(dir / "no-such-link"), tool);
}

TEST(SharedLibrary, GivesTypedFunctionsOrTheLoadersReason) {
    const auto missing = SharedLibrary::open("libtarvo-no-such-library.so");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("libtarvo-no-such-library.so"), std::string::npos) << missing.error();
    const auto notOurs = SharedLibrary::openOwnModule("libtarvo-no-such-module.so");
    ASSERT_FALSE(notOurs.ok());
    EXPECT_NE(notOurs.error().find("libtarvo-no-such-module.so"), std::string::npos) << notOurs.error();

    const auto maths = SharedLibrary::open("libm.so.6");
    ASSERT_TRUE(maths.ok()) << maths.error();
    const auto cosine = maths->function<double (*)(double)>("cos");
    ASSERT_TRUE(cosine.ok()) << cosine.error();
    EXPECT_EQ((*cosine)(0.0), 1.0);
    const auto none = maths->function<double (*)(double)>("tarvo_no_such_function");
    ASSERT_FALSE(none.ok());
    EXPECT_NE(none.error().find("tarvo_no_such_function"), std::string::npos) << none.error();
}

// Under an address-space limit the loader cannot map a large library: that reason is told from a
// missing or broken file. Tried in a child, whose limit the tests' own process does not share.
TEST(SharedLibrary, TellsALackOfAddressSpaceFromAMissingFile) {
    EXPECT_FALSE(loaderLackedMemory(SharedLibrary::open("libtarvo-no-such-library.so").error()));
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        std::ifstream statm("/proc/self/statm");
        unsigned long pages = 0;
        statm >> pages;
        // A large library this process has not loaded yet (a build may link ICU itself), and a
        // limit a little above what is mapped now: no room for it.
        const char* library = nullptr;
        for (const char* name : {"libicudata.so.72", "libical.so.3", "libzbar.so.0", "libespeak-ng.so.1"}) {
            void* loaded = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
            if (loaded) {
                dlclose(loaded);
                continue;
            }
            library = name;
            break;
        }
        const rlim_t most = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + 64 * 1024;
        const rlimit limit{most, most};
        char answer = 'e';
        if (library && setrlimit(RLIMIT_AS, &limit) == 0) {
            const auto opened = SharedLibrary::open(library);
            answer = opened ? 'o' : (loaderLackedMemory(opened.error()) ? 'm' : 'n');
        }
        [[maybe_unused]] const auto written = write(pipeFds[1], &answer, 1);
        _exit(0);
    }
    close(pipeFds[1]);
    char answer = 0;
    ASSERT_EQ(read(pipeFds[0], &answer, 1), 1);
    close(pipeFds[0]);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(answer, 'm');
}

/// A listening socket on a loopback address and an ephemeral port.
class Listener {
public:
    // The port is left at zero, which makes the system pick a free one; getsockname then reads
    // back which it was.
    explicit Listener(const char* ip) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, ip, &a.sin_addr);
        // Listening is enough for a client to connect: the system completes connections into the
        // queue, so nothing here calls accept.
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

/// Every line StdConsole reads from this input, until the end; "<too long>" for a line past the bound.
std::vector<std::string> linesOf(const std::string& input) {
    std::string copy = input;  // fmemopen wants a writable buffer
    std::FILE* in = fmemopen(copy.data(), copy.size(), "r");
    std::vector<std::string> lines;
    if (in == nullptr) return {"(fmemopen failed)"};
    StdConsole console(in, stdout);
    while (auto line = console.readLine()) lines.push_back(line->tooLong ? "<too long>" : line->text);
    std::fclose(in);
    return lines;
}

TEST(PosixConsole, LinesEndInLfCrLfOrAFinalCr) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string input;
        Lines lines;
    };
    const std::string full(platform::kLineLimit, 'x');
    const Case cases[] = {
        {"0002\n100\nn1\np1\r", {"0002", "100", "n1", "p1"}},
        {"9999\r", {"9999"}},
        {"0004\r\n\u3000\uff18\uff10\n\nlast", {"0004", "\u3000\uff18\uff10", "", "last"}},
        // Only a CR before LF or before the end of input is a line end.
        {"a\rb\n\rc\r\r\n", {"a\rb", "\rc\r"}},
        {"\r", {""}},
        {"", {}},
        // The bound: a line of kLineLimit bytes is whole, with any line end; one byte more is
        // too long, and the next line is read as it is.
        {full + "\r\n" + full + "\n" + full + "\r", {full, full, full}},
        {full + "y\n1\n" + full + "\r\r\n2\n" + full + "yy", {"<too long>", "1", "<too long>", "2", "<too long>"}},
        {std::string(3 * platform::kLineLimit, '\0') + std::string("\n\0", 2), {"<too long>", std::string(1, '\0')}},
    };
    for (const auto& c : cases) EXPECT_EQ(linesOf(c.input), c.lines) << ::testing::PrintToString(c.input.substr(0, 80));
}

TEST(PosixTcpProbe, TellsListenersFromClosedPortsAndSaysWhy) {
    PosixTcpProbe probe;
    probe.setDefaultTimeout(3);
    Listener open("127.0.0.1");
    ASSERT_TRUE(open.bound());
    const auto used = probe.connectAndShutdown("127.0.0.1", open.port());
    EXPECT_TRUE(used.ok()) << used.error();

    Listener elsewhere("127.0.0.2");  // another address of this machine, not 127.0.0.1
    if (elsewhere.bound()) {
        EXPECT_EQ(probe.connectAndShutdown("127.0.0.1", elsewhere.port()).error(), kRefused);
    }

    const int closedPort = [] {
        Listener l("127.0.0.1");
        return l.port();
    }();
    struct Case {
        const char* ip;
        int port;
        std::string reason;
    };
    const Case cases[] = {
        {"127.0.0.1", closedPort, kRefused},
        {"127.0.0.1", 0, kRefused},
        {"127.0.0.1", 65536, kNoSuchPort},
        {"127.0.0.1", -1, kNoSuchPort},
        {"not an address", 80, std::string(kNotAnAddress) + "not an address"},
    };
    for (const auto& c : cases) EXPECT_EQ(probe.connectAndShutdown(c.ip, c.port).error(), c.reason) << c.ip << ":" << c.port;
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
    // The pause is given in seconds, so 0.05 is 50 ms; the bound allows 5 ms less.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
}

}  // namespace
}  // namespace tarvo::platform::posix
