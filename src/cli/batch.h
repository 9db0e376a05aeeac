#pragma once
// `tarvo qr --batch`: one code a line of a list, made in parallel as the list streams in.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "result.h"
#include "platform/console.h"

namespace tarvo::cli {

/// The longest list line read, the bound of a typed answer; a longer one is a failure of its own.
inline constexpr std::size_t kMaxListLine = platform::kLineLimit;

/// The most bytes asked of standard input or a list file at a time: a line's worth.
inline constexpr std::size_t kReadChunk = platform::kLineLimit;

/// One line of a list: "TEXT<TAB>PICTURE<TAB>OUTPUT".
struct ListLine {
    std::string text;
    std::string picture;
    std::string output;
};

/// The line's three fields (a CR before its end dropped), or why it holds no code.
Result<ListLine> readListLine(std::string_view line);

/// Reads a list a line at a time from chunks of bytes, so a list of any length is never held
/// whole. The last line needs no line end; LF and CR LF both end a line, and a UTF-8 byte-order
/// mark at the start of the list is dropped.
class LineReader {
public:
    /// `next` hands the next bytes, empty at the end, or why no more can be read.
    explicit LineReader(std::function<Result<std::string>()> next) : next_(std::move(next)) {}
    /// The next line without its line end, marked too long (and the rest of it skipped, not
    /// kept) when it is longer than kMaxListLine; nullopt at the end or on a read error.
    std::optional<platform::InputLine> line();
    /// Why the list stopped before its end; empty when it was read to the end.
    const std::string& error() const { return error_; }

private:
    /// The next bytes into buffer_; false on a read error (error_ then says why).
    bool refill();

    std::function<Result<std::string>()> next_;
    std::string buffer_;
    std::size_t at_ = 0;
    bool ended_ = false;
    bool started_ = false;
    std::string error_;
};

/// Makes the code of every line of a list, `context.workers` at a time, each with the settings of
/// `shared` (level, version, tone, side) and its line's content, picture and output. The list is
/// read first to find lines that would write one file; `open` gives a reader from its start, and
/// is asked again for the codes when `rereadable` (a regular file), else the lines are kept from
/// the first reading. Returns 0 when every code was made, 1 otherwise, 2 when the list could not
/// be read or two lines name one output.
int runBatch(const std::function<LineReader()>& open, bool rereadable, const qrmaker::QrSettings& shared,
             Context& context);

}  // namespace tarvo::cli
