// Shortcut lists: one visit of the web-address screen over 10,000 saved rows, and single adds.
// Console, command runner and pauses are stand-ins, so the figures are the program's own work:
// opening my.db3, the queries, the row maps and the drawn text.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <new>
#include <random>
#include <string>

#include "bench_support.h"
#include "platform/platform.h"
#include "sqliteHelper.h"
#include "shortcut_actions.h"
#include "tarvo.h"

// Counts the bytes the program holds on the C++ heap, to find the peak of one visit.
namespace {
std::atomic<std::size_t> heapNow{0};
std::atomic<std::size_t> heapPeak{0};
constexpr std::size_t kHeader = alignof(std::max_align_t);
}  // namespace

void* operator new(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    const std::size_t now = heapNow += size;
    std::size_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return block + kHeader;
}
// GCC pairs this free() with the replaced operator new and warns; the pairing is deliberate.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept {
    if (!p) return;
    auto* block = static_cast<unsigned char*>(p) - kHeader;
    heapNow -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace tarvo {
namespace {

namespace fs = std::filesystem;

using tarvo::bench::console;

void setUpOnce() { tarvo::bench::setUpOnce("tarvo-shortcuts-bench"); }

double megabytes(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

double peakRssMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

constexpr int kListRows = 10'000;

void seedWebAddresses() {
    static const bool seeded = [] {
        if (!sqlh.cretaTable(
                "create table if not exists urllist (id INTEGER PRIMARY KEY, urlname TEXT, urlpath TEXT, urlbak TEXT, "
                "urlspare TEXT)"))
            std::abort();
        std::vector<Params> rows;
        rows.reserve(kListRows);
        for (int i = 1; i <= kListRows; ++i) {
            rows.push_back({Value{}, "常用网址 第" + std::to_string(i) + "个",
                            "https://example.com/bookmarks/" + std::to_string(i) + "?from=tarvo", Value{}, Value{}});
        }
        const auto added = sqlh.insetMultipleData("insert into urllist values (?, ?, ?, ?, ?)", rows);
        if (!added) std::abort();
        return true;
    }();
    (void)seeded;
}

void BM_ShortcutVisit10000(benchmark::State& state) {
    setUpOnce();
    seedWebAddresses();
    std::size_t heapRise = 0;
    std::size_t sqlitePeak = 0;
    for (auto _ : state) {
        console.input.push_back("x");  // a wrong action code: the visit draws the list and returns
        console.written = 0;
        const std::size_t before = heapNow.load();
        heapPeak = before;
        sqlite3_memory_highwater(1);
        open_url();
        heapRise = std::max(heapRise, heapPeak.load() - before);
        sqlitePeak = std::max(sqlitePeak, static_cast<std::size_t>(sqlite3_memory_highwater(0)));
    }
    if (console.written < static_cast<std::size_t>(kListRows) * 10) state.SkipWithError("the list was not drawn");
    state.counters["heap_peak_MB"] = megabytes(heapRise);
    state.counters["sqlite_peak_MB"] = megabytes(sqlitePeak);
    state.counters["process_rss_peak_MB"] = peakRssMegabytes();
}
BENCHMARK(BM_ShortcutVisit10000)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// One iteration is one add, each opening, writing, committing and closing my.db3; 1,000 per run.
void BM_ShortcutAdd(benchmark::State& state) {
    setUpOnce();
    // A table that could not be set up would make every figure below meaningless.
    if (!sqlh.deleteTable("drop table if exists applist") ||
        !sqlh.cretaTable(
            "create table applist (id INTEGER PRIMARY KEY, appname TEXT, apppath TEXT, appbak TEXT, appspare TEXT)")) {
        state.SkipWithError("the table could not be set up");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        ++n;
        console.input.push_back("程序 " + std::to_string(n));
        console.input.push_back("/usr/bin/program-" + std::to_string(n));
        open_app_add();
    }
    const auto count = sqlh.selectSingleData("select count(*) from applist");
    if (!count || !count.value() || (*count.value())[0] != Value{static_cast<std::int64_t>(n)}) {
        state.SkipWithError("not every add was saved");
    }
    state.counters["adds"] = n;
    state.counters["process_rss_peak_MB"] = peakRssMegabytes();
}
BENCHMARK(BM_ShortcutAdd)->Unit(benchmark::kMicrosecond)->Iterations(1000)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace tarvo

BENCHMARK_MAIN();
