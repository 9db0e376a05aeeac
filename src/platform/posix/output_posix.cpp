// Output files: what a name is (links followed), temporary files renamed into place or files
// written straight through, and the temporary files removed when a command is interrupted.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "platform/output_file.h"
#include "platform/temporaries.h"

namespace tarvo::platform {

namespace fs = std::filesystem;

namespace {

Temporaries<char> gTemporaries;
using Registered = Temporaries<char>::Registered;

extern "C" void endOnSignal(int signal) {
    if (!gTemporaries.beginEnding()) return;  // another thread is already cleaning up
    gTemporaries.forEach([](const char* name) { ::unlink(name); });
    ::_exit(128 + signal);
}

/// An open descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string uniqueSuffix() {
    std::random_device device;
    std::mt19937_64 engine((static_cast<std::uint64_t>(device()) << 32) ^ device());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    auto v = engine();
    for (int i = 0; i < 12; ++i, v >>= 4) s += kHex[v & 15];
    return s;
}

/// The name with every link on the way and at its end resolved, as far as the names exist.
fs::path resolved(const fs::path& path) {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? fs::absolute(path, ec).lexically_normal() : full;
}

/// The name a chain of links ends in when its last target does not exist yet; nullopt for a
/// chain that never ends.
std::optional<fs::path> endOfLinks(fs::path path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::error_code ec;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return std::nullopt;
}

/// A terminal would only be garbled by a PNG's bytes. Opened without waiting and without becoming
/// the controlling terminal, just to ask.
bool isTerminal(const fs::path& named, const struct stat& st) {
    if (!S_ISCHR(st.st_mode)) return false;
    const Descriptor fd(::open(named.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    return fd.get() >= 0 && ::isatty(fd.get()) == 1;
}

}  // namespace

OutputTarget examineOutput(const fs::path& named) {
    OutputTarget target;
    target.file = named;
    target.key = resolved(named).string();
    struct stat st {};
    if (::stat(named.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            target.kind = OutputKind::Folder;
        } else if (S_ISREG(st.st_mode)) {
            target.file = resolved(named);
            target.key = target.file.string();
            target.mode = static_cast<unsigned>(st.st_mode & 07777);
            // No write bit at all counts even for root, who passes every permission check: the
            // owner protected it.
            const bool locked = (st.st_mode & 0222) == 0 || ::access(target.file.c_str(), W_OK) != 0;
            target.kind = locked ? OutputKind::ReadOnly : OutputKind::Regular;
        } else {
            // Written through the name as given: /proc/self/fd/1 names a pipe no path reaches.
            target.kind = isTerminal(named, st) ? OutputKind::Console : OutputKind::WriteThrough;
            target.key = "device " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
        }
        return target;
    }
    switch (errno) {
        case ELOOP: target.kind = OutputKind::LinkLoop; return target;
        case ENOENT: break;
        case ENOTDIR: target.kind = OutputKind::NoFolder; target.file = named.parent_path(); return target;
        default: target.kind = OutputKind::Unusable; return target;
    }
    // Missing, or a link to a name not there yet: the file goes where the links end.
    const auto end = endOfLinks(named);
    if (!end) {
        target.kind = OutputKind::LinkLoop;
        return target;
    }
    const fs::path folder = end->parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder.empty() ? fs::path(".") : folder, ec)) {
        target.kind = OutputKind::NoFolder;
        target.file = folder;
        return target;
    }
    target.kind = OutputKind::New;
    target.file = resolved(*end);
    target.key = target.file.string();
    return target;
}

struct OutputStream::State {
    int fd = -1;
    fs::path target;
    fs::path temp;  // empty when written straight through
    std::unique_ptr<Registered> guard;
    std::optional<WriteStep> openFailure;
    bool failed = false;
};

OutputStream::OutputStream(const OutputTarget& target) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.target = target.file;
    if (target.kind == OutputKind::WriteThrough || target.kind == OutputKind::StandardOutput) {
        // Never created, never truncated: a device or a pipe is written into as it is.
        s.fd = ::open(target.file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (s.fd < 0) s.openFailure = WriteStep::Open;
        return;
    }
    // Same folder, so the rename never crosses file systems.
    s.temp = target.file;
    s.temp += "." + uniqueSuffix() + ".tmp";
    s.guard = std::make_unique<Registered>(gTemporaries, s.temp.string());
    s.fd = ::open(s.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (s.fd < 0) {
        s.openFailure = WriteStep::Temporary;
        return;
    }
    // A file replaced keeps the permissions its owner gave it.
    if (target.kind == OutputKind::Regular) (void)::fchmod(s.fd, static_cast<mode_t>(target.mode));
}

OutputStream::~OutputStream() {
    State& s = *state_;
    if (s.fd >= 0) ::close(s.fd);
    if (!s.temp.empty() && !s.openFailure) ::unlink(s.temp.c_str());  // not finished: nothing is left
}

std::optional<WriteStep> OutputStream::failedToOpen() const { return state_->openFailure; }

bool OutputStream::write(std::string_view bytes) {
    State& s = *state_;
    if (s.fd < 0 || s.failed) return false;
    if (!writeAll(s.fd, bytes)) s.failed = true;
    return !s.failed;
}

std::optional<WriteStep> OutputStream::finish() {
    State& s = *state_;
    if (s.openFailure) return s.openFailure;
    const int fd = s.fd;
    s.fd = -1;
    // A failed close is a write that failed late (a full disk over NFS, say).
    if (::close(fd) != 0) s.failed = true;
    if (s.failed) return WriteStep::Write;
    if (s.temp.empty()) return std::nullopt;
    if (::rename(s.temp.c_str(), s.target.c_str()) != 0) return WriteStep::Replace;
    s.temp.clear();
    return std::nullopt;
}

void endCleanlyOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = endOnSignal;
    sigfillset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace tarvo::platform
