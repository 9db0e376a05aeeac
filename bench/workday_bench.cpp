// `tarvo workday DATE` as a script runs it, one process per answer, against a C program that
// prints one line: wall time of the whole process, start-up included, median of 200 runs each.
// It runs in a scratch folder without a holidays folder of its own, so the shipped data alone
// answers; the dates are a published year read from the index, a year before the built-in one
// and a year the regulation works out. Then the same lookup with a holidays folder holding a
// calendar file with a 1 MB line, which is refused by name (target: well under 0.1 s).
//   Usage: tarvo_workday_bench PATH-TO-tarvo PATH-TO-one-line-program [runs]
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

/// Milliseconds from spawning the program to its end, output to /dev/null; exits on a failure
/// to start it or an exit status other than the ones given.
double runMs(const std::vector<std::string>& args, std::initializer_list<int> fine) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (std::find(fine.begin(), fine.end(), code) == fine.end()) {
        std::fprintf(stderr, "%s %s: exit status %d\n", args[0].c_str(), args.size() > 2 ? args[2].c_str() : "", code);
        std::exit(1);
    }
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PATH-TO-tarvo PATH-TO-one-line-program [runs]\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    const std::string tarvo = fs::absolute(argv[1]).string();
    const std::string line = fs::absolute(argv[2]).string();
    char scratch[] = "/tmp/tarvo-workday-bench-XXXXXX";
    if (!mkdtemp(scratch) || chdir(scratch) != 0) {
        std::perror("scratch folder");
        return 1;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 200;
    const char* dates[] = {"2027-02-05", "2019-04-28", "2028-10-02"};
    // Interleaved, so that a change in the machine's load falls on both alike.
    std::vector<double> oneLine, version;
    std::vector<std::vector<double>> workday(std::size(dates));
    for (int i = 0; i < runs; ++i) {
        oneLine.push_back(runMs({line}, {0}));
        version.push_back(runMs({tarvo, "--version"}, {0}));
        for (std::size_t d = 0; d < std::size(dates); ++d) workday[d].push_back(runMs({tarvo, "workday", dates[d]}, {0, 1}));
    }
    const double base = median(oneLine);
    std::printf("a C program printing one line: %.3f ms (median of %d)\n", base, runs);
    std::printf("tarvo --version, the program's start-up alone: %.3f ms, %.2fx (median of %d)\n", median(version),
                median(version) / base, runs);
    for (std::size_t d = 0; d < std::size(dates); ++d) {
        const double m = median(workday[d]);
        std::printf("tarvo workday %s: %.3f ms, %.2fx (median of %d)\n", dates[d], m, m / base, runs);
    }
    fs::create_directory("holidays");
    {
        std::ofstream file("holidays/long.ics", std::ios::binary);
        file << "BEGIN:VCALENDAR\r\nX-A:" << std::string(1'000'000, 'x') << "\r\nEND:VCALENDAR\r\n";
    }
    std::vector<double> refused;
    for (int i = 0; i < 20; ++i) refused.push_back(runMs({tarvo, "workday", dates[0]}, {1}));
    std::printf("tarvo workday %s beside a calendar file with a 1 MB line: %.3f ms (median of 20)\n", dates[0],
                median(refused));
    fs::remove_all(scratch);
    return 0;
}
