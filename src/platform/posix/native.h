#pragma once
// The POSIX implementations of the platform interfaces.
#include <cstdio>

#include <string>

#include "platform/platform.h"

namespace tarvo::platform::posix {

/// The process's standard streams; other streams are a seam for tests.
class StdConsole final : public Console {
public:
    StdConsole() = default;
    StdConsole(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}
    void write(std::string_view text) override;
    void flush() override;
    std::optional<InputLine> readLine() override;
    bool isTerminal() const override;

private:
    std::FILE* in_ = stdin;
    std::FILE* out_ = stdout;
};

/// Carries out each system command with its own Linux tool, or writes it out itself.
class PosixCommandRunner final : public CommandRunner {
public:
    explicit PosixCommandRunner(Console& console) : console_(console) {}
    Result<void> run(SystemCommand command) override;

private:
    /// What the command writes, on the console and flushed.
    Result<void> written(std::string_view text);
    Console& console_;
};

/// Locks through `loginctl lock-session`.
class PosixLocker final : public Locker {
public:
    Result<void> lock() override;
};

/// Opens as a double click would: programs start themselves, desktop entries through the
/// desktop's launcher, documents, folders and the rest with `xdg-open`; all detached and quiet.
class XdgShellOpener final : public ShellOpener {
public:
    Result<void> open(const std::string& target) override;
    bool findsProgram(const std::string& name) override;
};

/// Opens web addresses with `xdg-open`, which hands them to the default browser.
class XdgBrowser final : public Browser {
public:
    Result<void> openUrl(const std::string& url) override;
};

class PosixSpeech final : public Speech {
public:
    Result<void> speak(std::string_view text) override;
};

class PosixClock final : public Clock {
public:
    LocalDateTime now() override;
};

class PosixPauser final : public Pauser {
public:
    void pause(double seconds) override;
};

/// The data installed with the program, found from the program's own location.
class PosixDataFolders final : public DataFolders {
public:
    std::filesystem::path holidays() override;
};

/// The stand-in for "systeminfo": host, OS, kernel, processor, memory, boot time,
/// read from /etc/os-release, uname and /proc.
std::string machineReport();

/// The stand-in for "ipconfig /all": every interface with its state, MAC address,
/// MTU and addresses, then the default gateway and the DNS servers.
std::string networkReport();

class PosixTcpProbe final : public TcpProbe {
public:
    void setDefaultTimeout(double seconds) override { timeout_ = seconds; }
    Result<void> connectAndShutdown(const std::string& ip, int port) override;

private:
    double timeout_ = 3.0;
};

}  // namespace tarvo::platform::posix
