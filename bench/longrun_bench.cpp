// Long use in one process: rounds of 1,000 port probes and 1,000 shortcut-screen visits, with
// the heap in use, the resident size and the open descriptors read after each round. After a
// warm-up round they must stay flat; growth past a small bound is reported as an error.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <random>
#include <string>

#include "bench_support.h"
#include "platform/platform.h"
#include "tarvo.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

using tarvo::bench::console;

void setUpOnce() { tarvo::bench::setUpOnce("tarvo-longrun-bench"); }

double heapKb() { return static_cast<double>(mallinfo2().uordblks) / 1024.0; }

double rssKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

double openDescriptors() {
    double n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

/// 1,000 probes (a refused loopback port, and an answer that is not a number) and 1,000 visits.
void round() {
    for (int i = 0; i < 1000; ++i) port_is_used(i % 2 ? "1" : "abc");
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(i);
        console.input.insert(console.input.end(), {"100", "name" + n, "http://x/" + n});
        open_url();
        console.input.insert(console.input.end(), {"200", "1", "renamed" + n, "http://y/" + n});
        open_url();
        console.input.insert(console.input.end(), {"400", "1"});
        open_url();
        console.input.insert(console.input.end(), {"300", "1"});
        open_url();
        console.input.push_back("x");
        open_app();
    }
}

void BM_ThousandProbesAndVisits(benchmark::State& state) {
    setUpOnce();
    round();  // warm-up: caches and first-use allocations
    const double heap0 = heapKb(), rss0 = rssKb(), fds0 = openDescriptors();
    for (auto _ : state) round();
    const double rounds = static_cast<double>(state.iterations());
    state.counters["heap_growth_KB_per_round"] = (heapKb() - heap0) / rounds;
    state.counters["rss_growth_KB_per_round"] = (rssKb() - rss0) / rounds;
    state.counters["fd_growth"] = openDescriptors() - fds0;
    state.counters["rss_KB"] = rssKb();
    if (openDescriptors() != fds0) state.SkipWithError("descriptors are left open");
    if (heapKb() - heap0 > 64) state.SkipWithError("the heap grows from round to round");
}
BENCHMARK(BM_ThousandProbesAndVisits)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tarvo

BENCHMARK_MAIN();
