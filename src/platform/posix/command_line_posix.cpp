#include <cstdio>

#include "platform/command_line.h"

namespace tarvo::platform {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

void writeStandardStream(std::string_view utf8, bool toError) {
    std::FILE* stream = toError ? stderr : stdout;
    // A closed or full output swallows the text: there is nowhere else to report it.
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

}  // namespace tarvo::platform
