#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/posix/native.h"

namespace tarvo::platform::posix {

void StdConsole::write(std::string_view text) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
}

void StdConsole::flush() { std::fflush(stdout); }

std::optional<std::string> StdConsole::readLine() {
    std::fflush(stdout);
    char* buffer = nullptr;
    size_t capacity = 0;
    const ssize_t n = getline(&buffer, &capacity, stdin);
    if (n < 0) {
        std::free(buffer);
        return std::nullopt;
    }
    std::string line(buffer, static_cast<size_t>(n));
    std::free(buffer);
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    return line;
}

bool StdConsole::isTerminal() const { return isatty(STDOUT_FILENO) == 1; }

}  // namespace tarvo::platform::posix
