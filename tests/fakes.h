#pragma once
// Recording fakes for every platform operation; none of them acts on the machine.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "qr.h"
#include "qrmaker/qr_generator.h"

namespace tarvo::testing {

class FakeConsole : public platform::Console {
public:
    std::deque<std::string> input;  // lines still to be read
    std::string output;             // everything written
    bool terminal = false;
    void write(std::string_view text) override { output.append(text); }
    void flush() override {}
    std::optional<platform::InputLine> readLine() override;
    bool isTerminal() const override { return terminal; }
};

/// Records the commands; each leaves a visible marker in the console output, named by the
/// Windows command line it stands for ("<cls>").
class FakeCommands : public platform::CommandRunner {
public:
    explicit FakeCommands(FakeConsole& console) : console_(console) {}
    std::vector<platform::SystemCommand> ran;
    std::string failWith;  // every run fails with this reason when set
    Result<void> run(platform::SystemCommand command) override;
    static std::string_view marker(platform::SystemCommand command);

private:
    FakeConsole& console_;
};

class FakeLocker : public platform::Locker {
public:
    int locks = 0;
    std::string failWith;  // every lock fails with this reason when set
    Result<void> lock() override;
};

class FakeShell : public platform::ShellOpener {
public:
    std::vector<std::string> opened;
    bool succeed = true;
    Result<void> open(const std::string& target) override;
    /// Every name is taken as a program, so the screens hand the text over as stored.
    bool findsProgram(const std::string&) override { return true; }
};

class FakeBrowser : public platform::Browser {
public:
    std::vector<std::string> opened;
    bool succeed = true;
    Result<void> openUrl(const std::string& url) override;
};

class FakeSpeech : public platform::Speech {
public:
    std::vector<std::string> spoken;
    bool works = true;
    Result<void> speak(std::string_view text) override;
};

class FakeProgress : public platform::ProgressBar {
public:
    int total = -1;
    int done = 0;
    bool closed = false;
    void begin(int t) override { total = t; done = 0; closed = false; }
    void advance() override { ++done; }
    void close() override { closed = true; }
};

class FakeQr : public qrmaker::QrGenerator {
public:
    std::vector<qrmaker::QrSettings> calls;
    bool succeed = true;
    Result<void> generate(const qrmaker::QrSettings& settings) override;
    Result<std::string> generatePng(const qrmaker::QrSettings& settings) override;
    Result<void> generateGif(const qrmaker::QrSettings& settings, const picture::ByteSink& write) override;
};

class FakeClock : public platform::Clock {
public:
    platform::LocalDateTime time{2021, 2, 10, 12, 0, 0, 0};
    platform::LocalDateTime now() override { return time; }
};

class FakePauser : public platform::Pauser {
public:
    std::vector<double> pauses;
    void pause(double seconds) override { pauses.push_back(seconds); }
};

class FakeTcp : public platform::TcpProbe {
public:
    double timeout = 0;
    std::vector<std::pair<std::string, int>> probes;
    bool listening = false;
    void setDefaultTimeout(double seconds) override { timeout = seconds; }
    Result<void> connectAndShutdown(const std::string& ip, int port) override {
        probes.emplace_back(ip, port);
        if (listening) return {};
        return failure(platform::kRefused);
    }
};

/// No installed data unless a test names a folder.
class FakeDataFolders : public platform::DataFolders {
public:
    std::filesystem::path holidayFolder;
    std::filesystem::path holidays() override { return holidayFolder; }
};

/// One of every fake, wired together.
struct FakeSet {
    FakeConsole console;
    FakeCommands commands{console};
    FakeLocker locker;
    FakeShell shell;
    FakeBrowser browser;
    FakeSpeech speech;
    FakeProgress progress;
    FakeQr qr;
    FakeClock clock;
    FakePauser pauser;
    FakeTcp tcp;
    FakeDataFolders data;

    /// Makes these fakes the services in use.
    void install();
};

/// Installs a fresh set of fakes for each test and restores the native ones after.
class FakePlatform : public ::testing::Test, protected FakeSet {
protected:
    void SetUp() override { install(); }
    void TearDown() override;

    /// Queues answers for the prompts, in order.
    void type(std::initializer_list<std::string> lines);
    /// Output with the colour sequences left in.
    const std::string& out() const { return console.output; }
};

}  // namespace tarvo::testing
