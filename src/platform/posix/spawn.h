#pragma once
#include <optional>
#include <string>
#include <vector>

namespace tarvo::platform::posix {

/// Starts a program found by name through PATH with an argument vector (no shell),
/// on the same console, and waits for it. The exit status is not looked at.
/// Returns false with a Chinese reason when the program could not be started.
bool runAndWait(const std::vector<std::string>& argv, std::string* error);

/// Where a program name leads as the shell's search would find it: a name holding a '/' is
/// itself; otherwise the first executable file of that name in a folder of PATH.
std::optional<std::string> findProgram(const std::string& name);

/// Starts the program file at `path` with `argv` (no shell, no search), detached: its own
/// session, standard input, output and error on /dev/null, not waited for and never left
/// behind as a zombie. False with a Chinese reason when it could not be started.
bool startDetachedAt(const std::string& path, const std::vector<std::string>& argv, std::string* error);

/// The same for a program found by name through PATH (argv[0]).
bool startDetached(const std::vector<std::string>& argv, std::string* error);

}  // namespace tarvo::platform::posix
