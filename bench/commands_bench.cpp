// The commands for scripts, each run as a user runs it (one process per run):
//   1. 100 codes from 12-megapixel JPEG photos, one `tarvo qr` after another, then as one
//      `tarvo qr --batch`: wall time, peak memory, the ratio, and the peak per code in flight;
//   2. one `tarvo qr` of a 1024x1024 picture and a 100-character URL against the menu's 0011
//      visit of the same: CPU time (the visit's pause costs none);
//   3. `tarvo workday` against a C program that prints one line: the whole process, start-up
//      included.
// Run it under `taskset -c 0,1` for the two-core figures. The photos are made once and kept in
// the temporary folder.
//   Usage: tarvo_commands_bench PATH-TO-tarvo PATH-TO-one-line-program [codes]
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "jpeg_photo.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
    double wallMs = 0;
    double cpuMs = 0;
    long peakKb = 0;
    int status = -1;
};

/// Runs the program with `input` on standard input (empty: /dev/null), output to /dev/null.
Run run(const std::vector<std::string>& args, const std::string& input = {}) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int in[2];
    if (pipe(in) != 0) std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::exit(1);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) std::perror("write");
    close(in[1]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run r;
    r.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    r.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    r.peakKb = usage.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

using tarvo::bench::writePhoto;

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PATH-TO-tarvo PATH-TO-one-line-program [codes]\n", argv[0]);
        return 2;
    }
    const std::string tarvo = fs::absolute(argv[1]).string();
    const std::string oneLine = fs::absolute(argv[2]).string();
    const int codes = argc > 3 ? std::atoi(argv[3]) : 100;
    const fs::path dir = fs::temp_directory_path() / "tarvo-commands-bench";
    fs::create_directories(dir / "out");
    constexpr int kPhotos = 4;  // distinct photos, taken in turn: each decode is still a whole one
    for (int i = 0; i < kPhotos; ++i) writePhoto(dir / ("photo" + std::to_string(i) + ".jpg"), 4000, 3000, static_cast<unsigned>(i + 1));
    writePhoto(dir / "square.jpg", 1024, 1024, 9);
    fs::current_path(dir);
    const int cores = usableCores();

    // 1. serial against --batch
    Run serial;
    for (int i = 0; i < codes; ++i) {
        const Run r = run({tarvo, "qr", "-o", "out/s" + std::to_string(i) + ".png",
                           "https://www.example.com/item/" + std::to_string(i), "photo" + std::to_string(i % kPhotos) + ".jpg"});
        if (r.status != 0) std::fprintf(stderr, "serial code %d: status %d\n", i, r.status);
        serial.wallMs += r.wallMs;
        serial.peakKb = std::max(serial.peakKb, r.peakKb);
    }
    {
        std::ofstream list(dir / "list.tsv");
        for (int i = 0; i < codes; ++i)
            list << "https://www.example.com/item/" << i << "\tphoto" << i % kPhotos << ".jpg\tout/b" << i << ".png\n";
    }
    const Run batch = run({tarvo, "qr", "--batch", "list.tsv"});
    if (batch.status != 0) std::fprintf(stderr, "batch: status %d\n", batch.status);
    const int inFlight = std::min(cores, codes);
    std::printf("%d codes from 12 MP JPEG photos on %d core(s):\n", codes, cores);
    std::printf("  serial   %8.0f ms wall, peak %6.1f MB (one process)\n", serial.wallMs, serial.peakKb / 1024.0);
    std::printf("  --batch  %8.0f ms wall, peak %6.1f MB, %.1f MB per code in flight (%d)\n", batch.wallMs,
                batch.peakKb / 1024.0, batch.peakKb / 1024.0 / inFlight, inFlight);
    std::printf("  ratio    %.2f (target on 2 cores: 0.60 or less; 64 MB or less per code in flight)\n",
                batch.wallMs / serial.wallMs);

    // 2. one code: the command against the menu's visit
    std::string url = "https://www.example.com/articles/2026/colour-qr-codes?utm_source=tarvo&utm_medium=cli&id=";
    while (url.size() < 100) url += "7";
    std::vector<double> command, menu;
    for (int i = 0; i < 5; ++i) {
        command.push_back(run({tarvo, "qr", "-o", "out/one.png", url, "square.jpg"}).cpuMs);
        menu.push_back(run({tarvo}, "0011\n" + url + "\nsquare.jpg\n9999\n").cpuMs);
    }
    std::printf("one code, 1024x1024 picture, 100-character URL: tarvo qr %.0f ms CPU, menu 0011 %.0f ms CPU (median of 5)\n",
                median(command), median(menu));

    // 3. workday against one line
    std::vector<double> workday, line;
    for (int i = 0; i < 200; ++i) {
        workday.push_back(run({tarvo, "workday", "2027-02-05"}).wallMs);
        line.push_back(run({oneLine}).wallMs);
    }
    std::printf("tarvo workday: %.2f ms the whole process; a C program printing one line: %.2f ms (median of 200)\n",
                median(workday), median(line));
    return 0;
}
