#pragma once
// The commands a script runs instead of the menu: `tarvo qr`, `tarvo workday` (one date, a count,
// a step, or dates from standard input), `tarvo holiday` (with `import` and `export`) and
// `tarvo help`. Each answers on the streams it is handed and returns its exit status.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/calendar_files.h"
#include "platform/clock.h"
#include "platform/processors.h"
#include "qrmaker/qr_generator.h"
#include "result.h"

namespace tarvo::cli {

/// A command's standard streams; the process's own, or a test's strings.
class Streams {
public:
    virtual ~Streams() = default;
    /// Results: text or a PNG's bytes as they are. False when not all were written.
    virtual bool out(std::string_view bytes) = 0;
    /// Messages, in Chinese. False when not all were written (the reader has gone).
    virtual bool err(std::string_view text) = 0;
    /// The next at most `most` bytes of standard input; empty at its end; the reason when it
    /// cannot be read.
    virtual Result<std::string> readInput(std::size_t most) = 0;
    virtual bool outIsTerminal() const = 0;
    virtual bool errIsTerminal() const = 0;
};

/// What the commands work with, apart from their arguments.
struct Context {
    Streams& streams;
    qrmaker::QrGenerator& qr;
    std::function<platform::LocalDateTime()> now;
    std::function<calendar::LoadedCalendar()> calendar;
    /// Codes made at once by `qr --batch`, at most.
    int workers = 1;
    /// The calendar as far as one year needs (a lookup of one date); `calendar` when unset.
    std::function<calendar::LoadedCalendar(int year)> calendarOfYear;
    /// The festival date table `holiday import` checks a notice against; when unset, the one
    /// installed with the program.
    std::function<Result<std::vector<calendar::FestivalDates>>()> festivals = {};
    /// The memory left, which may make `workers` fewer; none: no bound but the workers.
    std::function<platform::MemoryRoom()> memoryRoom{};
    /// Where `festivals`, when unset, is read from: the table installed with the program; empty
    /// for none.
    std::filesystem::path festivalTable{};
};

/// True when the first argument names a command.
bool isCommand(std::string_view name);

/// True for "help" alone: the program's own page, as --help gives it, not the help command.
bool asksGeneralHelp(const std::vector<std::string>& args);

/// True when the arguments run a command: the first names one, and they are not "help" alone.
bool runsCommand(const std::vector<std::string>& args);

/// Runs the command args[0] with the arguments after it; returns the exit status (0 success,
/// 2 a usage error; 1 as each command says).
int runCommand(const std::vector<std::string>& args, Context& context);

/// The page `tarvo help NAME` and `tarvo NAME --help` show; empty for no such command.
std::string commandHelp(std::string_view name);

/// The lines the general help gives the commands.
std::string commandSummary();

/// The process's standard streams.
Streams& standardStreams();

}  // namespace tarvo::cli
