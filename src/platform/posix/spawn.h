#pragma once
#include <string>
#include <vector>

#include "result.h"

namespace tarvo::platform::posix {

/// Starts a program found by name through PATH with an argument vector (no shell),
/// on the same console, and waits for it. The exit status is not looked at.
/// Fails with the reason when the program could not be started.
Result<void> runAndWait(const std::vector<std::string>& argv);

/// Starts the program file at `path` with `argv` (no shell, no search), detached: its own
/// session, standard input, output and error on /dev/null, not waited for and never left
/// behind as a zombie. Fails with the reason when it could not be started.
Result<void> startDetachedAt(const std::string& path, const std::vector<std::string>& argv);

/// The same for a program found by name through PATH (argv[0]), as findProgram finds it.
Result<void> startDetached(const std::vector<std::string>& argv);

}  // namespace tarvo::platform::posix
