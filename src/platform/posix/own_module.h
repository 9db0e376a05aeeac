#pragma once
// The program's own file and its loadable modules (the QR decoders, the calendar reader), loaded on
// first use so that the libraries they bring are not loaded at every start.
#include <filesystem>
#include <string_view>

#include "result.h"

namespace tarvo::platform::posix {

/// Opens the module file named fileName from the program's own location, never from the working
/// directory or a path of the machine it was built on: <prefix>/bin/tarvo finds <prefix>/lib/tarvo/;
/// in the build tree the program sits beside lib/tarvo/ and the tests and benchmarks one folder
/// below; a copy may sit beside it. Fails with the loader's reason (for a file that is there when
/// one is) when none opens. The module is never closed.
Result<void*> openOwnModule(const char* fileName);

/// Where argv[0] leads, as the shell that started the program found it: a name holding a '/' is
/// taken from the working directory, any other from the first folder of PATH holding an executable
/// file of that name (an empty entry is the working directory). Links are followed; empty when
/// nothing is there.
std::filesystem::path startedProgram(std::string_view argv0, const std::filesystem::path& workingDir,
                                     std::string_view pathVariable);

/// The running program's file: where selfLink leads (the system's link to the running program,
/// on systems that have one), else the file remembered at start-up; empty when neither says.
std::filesystem::path programFile(const std::filesystem::path& selfLink);

}  // namespace tarvo::platform::posix
