#pragma once
// The console the menu talks through, its progress bar, and the process's arguments and standard
// streams.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace tarvo::platform {

/// The most bytes one line of input keeps: more than any address, path or text a screen can use
/// (a QR code holds at most 1,273 bytes at its level), and little enough that a pasted file
/// costs nothing.
inline constexpr std::size_t kLineLimit = 64 * 1024;

/// One line of input.
struct InputLine {
    std::string text;      // without its line end; always empty when tooLong
    bool tooLong = false;  // longer than kLineLimit: its bytes were skipped, never kept
    friend bool operator==(const InputLine&, const InputLine&) = default;
};

/// Gathers one line as its bytes arrive, keeping at most kLineLimit of them (one more, for a CR
/// that may turn out to be part of the line end); the rest is not stored, only noted.
class LineGatherer {
public:
    void add(std::string_view bytes);
    /// The line, without one CR at its end (of a CR LF, or the last byte before the end of input).
    InputLine take();

private:
    std::string kept_;
    bool tooLong_ = false;
};

/// Line-based console: UTF-8 text out, one line in.
class Console {
public:
    virtual ~Console() = default;
    /// Writes the bytes as they are (UTF-8, ANSI sequences included).
    virtual void write(std::string_view text) = 0;
    /// Pushes out anything buffered, so prompts appear before input or a child process.
    virtual void flush() = 0;
    /// Reads one line without its line end (LF or CR LF), at most kLineLimit bytes of it; nullopt
    /// once input has ended.
    virtual std::optional<InputLine> readLine() = 0;
    /// True when the output is an interactive terminal (progress bars redraw in place).
    virtual bool isTerminal() const = 0;
};

/// A console progress bar: begin with a total, advance one step at a time, close.
/// It shows "<done>/<total>" in its final state.
class ProgressBar {
public:
    virtual ~ProgressBar() = default;
    virtual void begin(int total) = 0;
    virtual void advance() = 0;
    /// Finishes the bar's line so the next text starts on a fresh line.
    virtual void close() = 0;
};

/// The progress bar drawn on the console: "|████    | done/total", redrawn in place with a
/// carriage return on a terminal, written once in its final state when output is redirected.
/// Every supported console reads the carriage return alike, so one bar serves all platforms.
class ConsoleProgressBar final : public ProgressBar {
public:
    explicit ConsoleProgressBar(Console& console) : console_(console) {}
    void begin(int total) override;
    void advance() override;
    void close() override;
    /// Raises the total to `total` (never lowers it) while the bar is open, for lists read as
    /// they come.
    void grow(int total);

private:
    void draw();
    Console& console_;
    int total_ = 0;
    int done_ = 0;
    bool open_ = false;
};

/// The arguments after the program's name, as UTF-8. On Windows they are read from the system
/// in UTF-16, since argv holds them in the ANSI code page there and loses what it can't show.
std::vector<std::string> commandLineArguments(int argc, char** argv);

/// Writes UTF-8 text to standard output (or standard error) so a console shows it right; bytes
/// that are not going to a console are written as they are. False when not all were written.
bool writeStandardStream(std::string_view utf8, bool toError);

/// True when standard output (or standard error) is an interactive terminal.
bool standardStreamIsTerminal(bool error);

/// The next at most `most` bytes of standard input as they come (text typed at a console as
/// UTF-8); empty once input has ended; the reason when it cannot be read (a folder, say).
Result<std::string> readStandardInput(std::size_t most);

}  // namespace tarvo::platform
