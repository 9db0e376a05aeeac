#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::platform {

/// The arguments after the program's name, as UTF-8. On Windows they are read from the system
/// in UTF-16, since argv holds them in the ANSI code page there and loses what it can't show.
std::vector<std::string> commandLineArguments(int argc, char** argv);

/// Writes UTF-8 text to standard output (or standard error) so a console shows it right.
void writeStandardStream(std::string_view utf8, bool toError);

}  // namespace tarvo::platform
