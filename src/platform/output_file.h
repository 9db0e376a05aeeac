#pragma once
// Writing a file the user names as output the way careful tools do: a file is replaced whole or
// not at all, a link stays a link, and a pipe or a device is written into, never replaced. Also
// what the commands do when they are interrupted, so no temporary file outlives them. The system
// calls are each platform's (output_*.cpp).
#include <filesystem>
#include <memory>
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

/// An examined target being written, for New and Regular through a temporary file in the same
/// folder, renamed over the target by finish() only when every byte went (removed when finish is
/// never reached, or the command is interrupted); for WriteThrough and StandardOutput straight
/// into the open file. Other kinds are the caller's to refuse.
class OutputStream {
public:
    explicit OutputStream(const OutputTarget& target);
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
    /// Why nothing could be opened (Temporary or Open); nullopt when it is open.
    std::optional<WriteStep> failedToOpen() const;
    /// False once a write has failed; later writes are not tried.
    bool write(std::string_view bytes);
    /// Closes it and puts the temporary file in the target's place; nullopt when all went.
    std::optional<WriteStep> finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// The bytes written whole to an examined target through an OutputStream.
inline std::optional<WriteStep> writeOutput(const OutputTarget& target, std::string_view bytes) {
    OutputStream out(target);
    if (const auto failed = out.failedToOpen()) return failed;
    out.write(bytes);
    return out.finish();
}

/// For the commands, not the menu: from now on SIGINT, SIGTERM and SIGHUP (on Windows Ctrl-C,
/// Ctrl-Break and the console closing) remove the temporary files being written and end the
/// program with 128 + the signal, and a closed pipe is a failed write rather than the end.
void endCleanlyOnInterrupt();

}  // namespace tarvo::platform
