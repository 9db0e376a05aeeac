// Posters and batches within memory, each run as a user runs it (one process per run):
//   1. one code from a 12-megapixel photo at the default size and at --size 4096: wall time and
//      peak resident memory (what /usr/bin/time -v reports), median of 3;
//   2. a list of codes at --size 4096 on every core: wall time, peak memory, codes made; then the
//      same list under a 1 GiB address-space limit (as prlimit --as sets it).
// The photos are made once and kept in the temporary folder.
//   Usage: tarvo_poster_bench PATH-TO-tarvo [codes]
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "jpeg_photo.h"

namespace {

namespace fs = std::filesystem;

struct Run {
    double wallMs = 0;
    long peakKb = 0;
    int status = -1;
};

/// Runs the program with its output to /dev/null, under an address-space limit when one is given.
Run run(const std::vector<std::string>& args, rlim_t addressSpace = RLIM_INFINITY) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) std::exit(1);
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (addressSpace != RLIM_INFINITY) {
            const rlimit limit{addressSpace, addressSpace};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run r;
    r.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    r.peakKb = usage.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

using tarvo::bench::writePhoto;

Run medianOf3(const std::vector<std::string>& args) {
    std::vector<Run> runs;
    for (int i = 0; i < 3; ++i) runs.push_back(run(args));
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.wallMs < b.wallMs; });
    Run r = runs[1];
    for (const Run& each : runs) r.peakKb = std::max(r.peakKb, each.peakKb);
    return r;
}

int made(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) count += entry.path().extension() == ".png";
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH-TO-tarvo [codes]\n", argv[0]);
        return 2;
    }
    const std::string tarvo = fs::absolute(argv[1]).string();
    const int codes = argc > 2 ? std::atoi(argv[2]) : 100;
    const fs::path dir = fs::temp_directory_path() / "tarvo-poster-bench";
    fs::create_directories(dir);
    constexpr int kPhotos = 4;  // distinct photos, taken in turn
    for (int i = 0; i < kPhotos; ++i) writePhoto(dir / ("photo" + std::to_string(i) + ".jpg"), 4000, 3000, static_cast<unsigned>(i + 1));
    fs::current_path(dir);
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;

    const std::string url = "https://www.example.com/item/12345";
    const Run small = medianOf3({tarvo, "qr", "-o", "one.png", url, "photo0.jpg"});
    const Run poster = medianOf3({tarvo, "qr", "--size", "4096", "-o", "one.png", url, "photo0.jpg"});
    std::printf("one code from a 12 MP photo (median of 3 runs, highest peak):\n");
    std::printf("  default size  %6.0f ms wall, peak %6.1f MB%s\n", small.wallMs, small.peakKb / 1024.0,
                small.status == 0 ? "" : " (FAILED)");
    std::printf("  --size 4096   %6.0f ms wall, peak %6.1f MB%s (target: 2000 ms, 128 MB)\n", poster.wallMs,
                poster.peakKb / 1024.0, poster.status == 0 ? "" : " (FAILED)");

    {
        std::ofstream list(dir / "list.tsv");
        for (int i = 0; i < codes; ++i)
            list << url << "/" << i << "\tphoto" << i % kPhotos << ".jpg\tout/b" << i << ".png\n";
    }
    for (const rlim_t limit : {RLIM_INFINITY, static_cast<rlim_t>(1) << 30}) {
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        const Run batch = run({tarvo, "qr", "--size", "4096", "--batch", "list.tsv"}, limit);
        std::printf("%d codes at --size 4096 on %d cores%s: %.0f ms wall, peak %.1f MB, %d made, status %d\n", codes,
                    cores, limit == RLIM_INFINITY ? "" : " under a 1 GiB address-space limit", batch.wallMs,
                    batch.peakKb / 1024.0, made(dir / "out"), batch.status);
    }
    return 0;
}
