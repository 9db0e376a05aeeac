#include "platform/posix/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/posix/program.h"

extern char** environ;

namespace tarvo::platform::posix {

namespace {

std::vector<char*> cArgs(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    out.reserve(argv.size() + 1);
    for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

std::string reason(const std::string& program, int err) {
    if (err == ENOENT) return "无法启动 " + program + "：系统中找不到这个程序";
    if (err == E2BIG) return "无法启动 " + program + "：要交给它的文字太长，系统无法传递";
    if (err == EACCES) return "无法启动 " + program + "：没有运行它的权限";
    if (err == ENOEXEC) return "无法启动 " + program + "：不是可以运行的程序";
    return "无法启动 " + program + "：" + std::strerror(err);
}

/// Owns a file descriptor.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

/// An argument is handed over as a C string, so one holding a NUL byte would reach the
/// program cut short there (a stored "http://a\0b" would open "http://a"): refuse it.
Result<void> wholeArguments(const std::vector<std::string>& argv) {
    if (argv.empty()) return failure("无法启动：没有要启动的程序");
    for (const auto& a : argv) {
        if (a.find('\0') != std::string::npos)
            return failure("无法启动 " + argv[0] + "：要交给它的文字中含有空字符（NUL），无法原样传递");
    }
    return {};
}

/// Owns posix_spawn's attribute objects.
struct SpawnSetup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attr{};
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

}  // namespace

Result<void> runAndWait(const std::vector<std::string>& argv) {
    if (auto whole = wholeArguments(argv); !whole) return whole;
    SpawnSetup setup;
    auto args = cArgs(argv);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &setup.actions, &setup.attr, args.data(), environ);
    if (rc != 0) return failure(reason(argv[0], rc));
    waitFor(pid);
    return {};
}

Result<void> startDetachedAt(const std::string& path, const std::vector<std::string>& argv) {
    if (auto whole = wholeArguments(argv); !whole) return whole;
    if (path.empty() || path.find('\0') != std::string::npos) return failure(reason(argv[0], ENOENT));
    // Everything the children need is made here: between fork and exec only calls that are
    // safe in a forked child follow (no allocation, no locks).
    auto args = cArgs(argv);
    const char* file = path.c_str();
    // Nothing the program prints reaches our console, and it reads no keys meant for the menu.
    const UniqueFd devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
    int ends[2] = {-1, -1};
    if (devNull.get() < 0 || pipe2(ends, O_CLOEXEC) != 0) return failure(reason(argv[0], errno));
    // The program's start-up error comes back through the pipe; a successful exec closes it.
    const UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    sigset_t noSignalsBlocked;
    sigemptyset(&noSignalsBlocked);

    // An intermediate child starts the program and exits at once, so the program is adopted
    // by init and never lingers as our zombie.
    const pid_t middle = fork();
    if (middle < 0) return failure(reason(argv[0], errno));
    if (middle == 0) {
        const pid_t program = fork();
        if (program != 0) {
            if (program < 0) {
                const int err = errno;
                [[maybe_unused]] const auto written = ::write(writeEnd.get(), &err, sizeof err);
            }
            _exit(0);
        }
        setsid();
        sigprocmask(SIG_SETMASK, &noSignalsBlocked, nullptr);
        for (int fd = 0; fd <= 2; ++fd) {
            // dup2 onto itself would keep close-on-exec set.
            if (devNull.get() == fd)
                fcntl(fd, F_SETFD, 0);
            else
                dup2(devNull.get(), fd);
        }
        execve(file, args.data(), environ);
        const int err = errno;
        [[maybe_unused]] const auto written = ::write(writeEnd.get(), &err, sizeof err);
        _exit(127);
    }
    writeEnd.reset();
    waitFor(middle);
    int err = 0;
    ssize_t got = 0;
    do {
        got = read(readEnd.get(), &err, sizeof err);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof err)) return failure(reason(argv[0], err));
    return {};
}

Result<void> startDetached(const std::vector<std::string>& argv) {
    if (auto whole = wholeArguments(argv); !whole) return whole;
    const auto program = findProgram(argv[0]);
    if (!program) return failure(reason(argv[0], ENOENT));
    return startDetachedAt(*program, argv);
}

}  // namespace tarvo::platform::posix
