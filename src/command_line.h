#pragma once
#include <string>
#include <vector>

namespace tarvo {

/// What the command line asks for: the menu, or a text to print and an exit status.
struct CommandLineAnswer {
    bool runMenu = true;
    int status = 0;
    std::string out;  ///< for standard output
    std::string err;  ///< for standard error
};

/// Reads the arguments that follow the program's name (UTF-8). None: the menu, as always;
/// --version, --help, -h or help alone: their text and status 0; anything else: one line for
/// standard error and status 2. The commands (cli/commands.h) are run by main before this.
CommandLineAnswer readCommandLine(const std::vector<std::string>& args);

}  // namespace tarvo
