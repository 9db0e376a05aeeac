#pragma once
// Writing a file the user names as output the way careful tools do: a file is replaced whole or
// not at all, a link stays a link, and a pipe or a device is written into, never replaced. Also
// what the commands do when they are interrupted, so no temporary file outlives them. The system
// calls are each platform's (output_*.cpp).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo::platform {

/// What a name given for output is, links followed.
enum class OutputKind {
    New,             // nothing there yet, in a folder that exists
    Regular,         // a regular file that may be written
    WriteThrough,    // a FIFO, a device or anything else that is not a regular file
    StandardOutput,  // Windows' console device (CON) with standard output redirected
    Console,         // a terminal (CON with standard output on the console, /dev/stdout at one)
    Folder,
    NoFolder,        // the folder it would go in is missing (or is no folder)
    ReadOnly,
    LinkLoop,
    Unusable,        // the system refused to say (no permission on the way, say)
};

struct OutputTarget {
    OutputKind kind = OutputKind::Unusable;
    /// The file written, links followed; for NoFolder, the folder that is missing.
    std::filesystem::path file;
    /// The same text for two names of one file (folders and links resolved).
    std::string key;
    /// The permission bits a regular file keeps when it is replaced.
    unsigned mode = 0;
};

/// Looks at the name without changing anything.
OutputTarget examineOutput(const std::filesystem::path& named);

/// Where writing an output failed.
enum class WriteStep {
    Temporary,  // the temporary file beside the target could not be made
    Write,      // the bytes did not all go (disk full, a reader gone)
    Replace,    // the finished temporary file could not take the target's name
    Open,       // a file written straight through could not be opened
};

/// Writes the bytes to an examined target: New and Regular through a temporary file in the same
/// folder, renamed over the target when whole (on failure it is removed and the target is left
/// as it was); WriteThrough and StandardOutput straight into the open file. Other kinds are the
/// caller's to refuse.
std::optional<WriteStep> writeOutput(const OutputTarget& target, std::string_view bytes);

/// For the commands, not the menu: from now on SIGINT, SIGTERM and SIGHUP (on Windows Ctrl-C,
/// Ctrl-Break and the console closing) remove the temporary files being written and end the
/// program with 128 + the signal, and a closed pipe is a failed write rather than the end.
void endCleanlyOnInterrupt();

}  // namespace tarvo::platform
