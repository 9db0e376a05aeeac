// The console on the standard streams, and the arguments as the system gives them (UTF-8).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/posix/native.h"

namespace tarvo::platform::posix {

void StdConsole::write(std::string_view text) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), out_);
}

void StdConsole::flush() { std::fflush(out_); }

std::optional<std::string> StdConsole::readLine() {
    std::fflush(out_);
    char* buffer = nullptr;
    size_t capacity = 0;
    const ssize_t n = getline(&buffer, &capacity, in_);
    if (n < 0) {
        std::free(buffer);
        // Ctrl-D at a terminal echoes nothing: end the prompt's line, so the shell's prompt
        // that follows starts a line of its own, as after Ctrl-Z and Enter on Windows.
        if (isatty(fileno(in_)) == 1 && isTerminal()) {
            std::fputc('\n', out_);
            std::fflush(out_);
        }
        return std::nullopt;
    }
    std::string line(buffer, static_cast<size_t>(n));
    std::free(buffer);
    // LF, CR LF, and a CR that is the last thing before the end of input all end a line,
    // as on Windows; a CR anywhere else is part of the text.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

bool StdConsole::isTerminal() const { return isatty(fileno(out_)) == 1; }

}  // namespace tarvo::platform::posix

namespace tarvo::platform {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

bool writeStandardStream(std::string_view utf8, bool toError) {
    std::FILE* stream = toError ? stderr : stdout;
    const bool written = std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
    return std::fflush(stream) == 0 && written;
}

bool standardStreamIsTerminal(bool error) { return isatty(error ? STDERR_FILENO : STDOUT_FILENO) == 1; }

std::string readStandardInput(std::size_t most) {
    std::string chunk(most, '\0');
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        chunk.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return chunk;
    }
}

}  // namespace tarvo::platform
