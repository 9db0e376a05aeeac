#pragma once
// The Windows implementations of the platform interfaces. Windows headers stay
// out of here, so the declarations are also visible to tests; the seams take
// plain function pointers with Windows' own signatures spelled in portable types.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/platform.h"

namespace tarvo::platform::windows {

// UTF-8 <-> UTF-16 for the Windows API; never the ANSI code page.
/// Malformed UTF-8 becomes U+FFFD.
std::wstring widen(std::string_view utf8);
/// Unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view utf16);

/// What one ReadConsoleW call gave: some characters, nothing because Ctrl-C or
/// Ctrl-Break cut the read short, or a failure (the console is gone).
struct ConsoleChunk {
    enum class Kind { Text, Interrupted, Failed } kind = Kind::Failed;
    std::wstring text;
};

/// One line from the console, its line end (CR LF or LF) removed and at most kLineLimit
/// bytes of it kept; nullopt once input has ended (a failed read before any text, or Ctrl-Z at the
/// start of the line). A read cut short by Ctrl-C is read again: the control
/// handler is ending the program, or ignores Ctrl-C, and either way the input
/// has not ended.
std::optional<InputLine> readConsoleLine(const std::function<ConsoleChunk()>& read);

/// UTF-8 in and out; on a real console the text crosses as UTF-16 through
/// WriteConsoleW/ReadConsoleW, otherwise the bytes pass untranslated (binary
/// I/O on the handles, no C runtime text mode).
class WinConsole final : public Console {
public:
    WinConsole();
    ~WinConsole() override;
    WinConsole(const WinConsole&) = delete;
    WinConsole& operator=(const WinConsole&) = delete;

    void write(std::string_view text) override;
    void flush() override;
    std::optional<InputLine> readLine() override;
    bool isTerminal() const override { return outIsConsole_; }

private:
    void* out_ = nullptr;  // HANDLE
    void* in_ = nullptr;   // HANDLE
    bool outIsConsole_ = false;
    bool inIsConsole_ = false;
    unsigned long savedOutMode_ = 0;
    unsigned savedOutputCp_ = 0;
    std::string pending_;   // console: an incomplete UTF-8 sequence; otherwise unwritten bytes
    std::string inBuffer_;  // redirected input read ahead
};

/// The command line cmd.exe runs for a system command.
std::wstring_view commandLineOf(SystemCommand command);

/// Runs each system command's command line through cmd.exe on the same console and waits.
class CmdCommandRunner final : public CommandRunner {
public:
    explicit CmdCommandRunner(Console& console) : console_(console) {}
    Result<void> run(SystemCommand command) override;

private:
    Console& console_;
};

/// user32's LockWorkStation; the function is a seam for tests.
class WinLocker final : public Locker {
public:
    using LockFn = int(__stdcall*)();
    WinLocker();
    explicit WinLocker(LockFn fn) : lock_(fn) {}
    Result<void> lock() override;

private:
    LockFn lock_;
};

/// Opens a file or address through the shell; 0 when it opened, else the Win32 error code.
using ShellExecuteFn = unsigned long (*)(const wchar_t* file);

/// The native ShellExecuteExW with the "open" verb, a normal window and no error dialogs: a
/// failure comes back as its code, for one line on the console.
unsigned long shellExecuteOpen(const wchar_t* file);

/// Chinese text for a Win32 error code from opening.
std::string shellExecuteReason(unsigned long code);

/// Hands the whole text to the shell; fails with "<failurePrefix><text>：<reason>".
Result<void> shellExecuteText(ShellExecuteFn execute, const std::string& text, const std::string& failurePrefix);

/// Opens programs and documents as a double click would.
class ShellExecuteOpener final : public ShellOpener {
public:
    explicit ShellExecuteOpener(ShellExecuteFn fn = &shellExecuteOpen) : execute_(fn) {}
    Result<void> open(const std::string& target) override;
    /// Never asked ahead: the shell searches for a bare name itself when it opens it.
    bool findsProgram(const std::string&) override { return false; }

private:
    ShellExecuteFn execute_;
};

/// Hands a web address to the shell, which opens it in the default browser.
class ShellExecuteBrowser final : public Browser {
public:
    explicit ShellExecuteBrowser(ShellExecuteFn fn = &shellExecuteOpen) : execute_(fn) {}
    Result<void> openUrl(const std::string& url) override;

private:
    ShellExecuteFn execute_;
};

/// Speaks UTF-16 text and returns an HRESULT.
using SpeakFn = long (*)(const wchar_t* text);

/// The voice to speak Chinese with, given each installed voice's SAPI "Language"
/// attribute (hexadecimal language ids separated by ';', e.g. "804" or "409;9"):
/// the index of the first that lists Simplified Chinese (0x804), or nullopt for
/// the system's default voice.
std::optional<std::size_t> chooseMandarinVoice(const std::vector<std::wstring>& languages);

/// SAPI: one ISpVoice, a Mandarin voice when one is installed (chooseMandarinVoice),
/// ISpVoice::Speak synchronously, plain text (no XML markup).
long sapiSpeak(const wchar_t* text);

class SapiSpeech final : public Speech {
public:
    explicit SapiSpeech(SpeakFn fn = &sapiSpeak) : speak_(fn) {}
    Result<void> speak(std::string_view text) override;

private:
    SpeakFn speak_;
};

/// The data in the program's folder, as the Windows zip lays it out.
class WinDataFolders final : public DataFolders {
public:
    std::filesystem::path holidays() override;
};

class WinClock final : public Clock {
public:
    LocalDateTime now() override;
};

class WinPauser final : public Pauser {
public:
    void pause(double seconds) override;
};

/// Winsock: a non-blocking connect bounded by select.
class WinsockTcpProbe final : public TcpProbe {
public:
    void setDefaultTimeout(double seconds) override { timeout_ = seconds; }
    Result<void> connectAndShutdown(const std::string& ip, int port) override;

private:
    double timeout_ = 3.0;
};

}  // namespace tarvo::platform::windows
