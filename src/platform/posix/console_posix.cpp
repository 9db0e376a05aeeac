// The console on the standard streams, and the arguments as the system gives them (UTF-8).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstddef>

#include "platform/posix/native.h"

namespace tarvo::platform::posix {

void StdConsole::write(std::string_view text) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), out_);
}

void StdConsole::flush() { std::fflush(out_); }

namespace {

/// Holds the stream's lock for a run of unlocked reads.
class StreamLock {
public:
    explicit StreamLock(std::FILE* f) : f_(f) { flockfile(f_); }
    ~StreamLock() { funlockfile(f_); }
    StreamLock(const StreamLock&) = delete;
    StreamLock& operator=(const StreamLock&) = delete;

private:
    std::FILE* f_;
};

}  // namespace

std::optional<InputLine> StdConsole::readLine() {
    std::fflush(out_);
    // Byte by byte up to the LF, so a line of any length costs no more than the bound; the
    // stream's own buffer makes that cheap.
    LineGatherer line;
    bool any = false;
    {
        const StreamLock lock(in_);
        char chunk[4096];
        std::size_t n = 0;
        for (int c = getc_unlocked(in_); c != EOF; c = getc_unlocked(in_)) {
            any = true;
            if (c == '\n') break;
            chunk[n++] = static_cast<char>(c);
            if (n == sizeof chunk) {
                line.add({chunk, n});
                n = 0;
            }
        }
        line.add({chunk, n});
    }
    if (!any) {
        // Ctrl-D at a terminal echoes nothing: end the prompt's line, so the shell's prompt
        // that follows starts a line of its own, as after Ctrl-Z and Enter on Windows.
        if (isatty(fileno(in_)) == 1 && isTerminal()) {
            std::fputc('\n', out_);
            std::fflush(out_);
        }
        return std::nullopt;
    }
    // LF, CR LF, and a CR that is the last thing before the end of input all end a line,
    // as on Windows; a CR anywhere else is part of the text.
    return line.take();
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

Result<std::string> readStandardInput(std::size_t most) {
    std::string chunk(most, '\0');
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (errno == EISDIR) return failure("标准输入是一个文件夹，无法读取");
            if (errno == EBADF) return failure("标准输入已关闭");
            return failure("无法读取标准输入");
        }
        chunk.resize(static_cast<std::size_t>(n));
        return chunk;
    }
}

}  // namespace tarvo::platform
