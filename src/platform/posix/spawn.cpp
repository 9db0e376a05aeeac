#include "platform/posix/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
    return "无法启动 " + program + "：" + std::strerror(err);
}

/// An argument is handed over as a C string, so one holding a NUL byte would reach the
/// program cut short there (a stored "http://a\0b" would open "http://a"): refuse it.
bool refuseCutArguments(const std::vector<std::string>& argv, std::string* error) {
    for (const auto& a : argv) {
        if (a.find('\0') == std::string::npos) continue;
        if (error) *error = "无法启动 " + argv[0] + "：要交给它的文字中含有空字符（NUL），无法原样传递";
        return true;
    }
    return false;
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

bool runAndWait(const std::vector<std::string>& argv, std::string* error) {
    if (argv.empty() || refuseCutArguments(argv, error)) return false;
    SpawnSetup setup;
    auto args = cArgs(argv);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &setup.actions, &setup.attr, args.data(), environ);
    if (rc != 0) {
        if (error) *error = reason(argv[0], rc);
        return false;
    }
    waitFor(pid);
    return true;
}

bool startDetached(const std::vector<std::string>& argv, std::string* error) {
    if (argv.empty() || refuseCutArguments(argv, error)) return false;
    // An intermediate child starts the program and exits at once, so the program is
    // adopted by init and never lingers as our zombie; its exit code carries the
    // spawn error back.
    const pid_t middle = fork();
    if (middle < 0) {
        if (error) *error = reason(argv[0], errno);
        return false;
    }
    if (middle == 0) {
        SpawnSetup setup;
        posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSID);
        auto args = cArgs(argv);
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, args[0], &setup.actions, &setup.attr, args.data(), environ);
        _exit(rc == 0 ? 0 : (rc & 0x7f) + 1);
    }
    const int status = waitFor(middle);
    if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        if (error) *error = reason(argv[0], WEXITSTATUS(status) - 1);
        return false;
    }
    return true;
}

}  // namespace tarvo::platform::posix
