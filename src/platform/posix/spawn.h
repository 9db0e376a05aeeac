#pragma once
#include <string>
#include <vector>

namespace tarvo::platform::posix {

/// Starts a program found by name through PATH with an argument vector (no shell),
/// on the same console, and waits for it. The exit status is not looked at.
/// Returns false with a Chinese reason when the program could not be started.
bool runAndWait(const std::vector<std::string>& argv, std::string* error);

/// Starts a program the same way but detached: its own session, standard input
/// from /dev/null, not waited for and never left behind as a zombie.
bool startDetached(const std::vector<std::string>& argv, std::string* error);

}  // namespace tarvo::platform::posix
