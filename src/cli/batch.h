#pragma once
// `tarvo qr --batch`: one code a line of a list, made in parallel as the list streams in.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "platform/console.h"

namespace tarvo::cli {

/// The longest list line read, the bound of a typed answer; a longer one is a failure of its own.
inline constexpr std::size_t kMaxListLine = platform::kLineLimit;

/// One line of a list: "TEXT<TAB>PICTURE<TAB>OUTPUT".
struct ListLine {
    std::string text;
    std::string picture;
    std::string output;
};

/// The line's three fields (a CR before its end dropped), or why it holds no code.
Result<ListLine> readListLine(std::string_view line);

/// Reads a list a line at a time from chunks of bytes, so a list of any length is never held
/// whole. The last line needs no line end.
class LineReader {
public:
    /// `next` hands the next bytes, empty at the end.
    explicit LineReader(std::function<std::string()> next) : next_(std::move(next)) {}
    /// The next line without its LF, marked too long (and the rest of it skipped, not kept) when
    /// it is longer than kMaxListLine; nullopt at the end.
    std::optional<platform::InputLine> line();

private:
    std::function<std::string()> next_;
    std::string buffer_;
    std::size_t at_ = 0;
    bool ended_ = false;
};

/// Makes the code of every line of the list from `lines`, `context.workers` at a time, each with
/// the settings of `shared` (level, version, tone, side) and its line's content, picture and
/// output. `total` is the number of lines when known beforehand (for the progress bar), else 0.
/// Returns 0 when every code was made, 1 otherwise.
int runBatch(LineReader& lines, int total, const platform::QrSettings& shared, Context& context);

}  // namespace tarvo::cli
