#pragma once
// The program's own loadable modules (the QR decoders, the calendar reader), loaded on first use
// so that the libraries they bring are not loaded at every start.
#include <string>

namespace tarvo::platform::posix {

/// Opens the module file named fileName from the program's own location, never from the working
/// directory or a path of the machine it was built on: <prefix>/bin/tarvo finds <prefix>/lib/tarvo/;
/// in the build tree the program sits beside lib/tarvo/ and the tests and benchmarks one folder
/// below; a copy may sit beside it. Null with *why, the loader's reason (for a file that is there
/// when one is), when none opens. The module is never closed.
void* openOwnModule(const char* fileName, std::string* why);

}  // namespace tarvo::platform::posix
