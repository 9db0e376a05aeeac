#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tarvo::platform {

/// Line-based console: UTF-8 text out, one line in.
class Console {
public:
    virtual ~Console() = default;
    /// Writes the bytes as they are (UTF-8, ANSI sequences included).
    virtual void write(std::string_view text) = 0;
    /// Pushes out anything buffered, so prompts appear before input or a child process.
    virtual void flush() = 0;
    /// Reads one line without its line end (LF or CR LF); nullopt once input has ended.
    virtual std::optional<std::string> readLine() = 0;
    /// True when the output is an interactive terminal (progress bars redraw in place).
    virtual bool isTerminal() const = 0;
};

}  // namespace tarvo::platform
