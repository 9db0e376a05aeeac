// Start-up to menu and exit on 9999: median wall time over repeated runs and peak memory.
// Usage: tarvo_startup_bench PATH-TO-tarvo [runs]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH-TO-tarvo [runs]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 200;
    signal(SIGPIPE, SIG_IGN);  // a child may exit before reading its input
    std::vector<double> ms;
    long peakKb = 0;
    for (int i = 0; i < runs; ++i) {
        int in[2];
        if (pipe(in) != 0) return 1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        char* args[] = {argv[1], nullptr};
        const auto start = std::chrono::steady_clock::now();
        pid_t pid;
        // posix_spawn starts the child without copying our memory, so its peak is its own.
        if (posix_spawn(&pid, argv[1], &actions, nullptr, args, environ) != 0) return 1;
        close(in[0]);
        if (write(in[1], "9999\n", 5) != 5) return 1;
        close(in[1]);
        int status;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        peakKb = std::max(peakKb, usage.ru_maxrss);
        posix_spawn_file_actions_destroy(&actions);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("start-up to menu and exit: median %.2f ms, p90 %.2f ms over %d runs; peak RSS %.1f MB\n",
                ms[ms.size() / 2], ms[ms.size() * 9 / 10], runs, peakKb / 1024.0);
    return 0;
}
