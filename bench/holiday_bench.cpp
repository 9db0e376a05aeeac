// Reading every holiday calendar shipped with the program, as the next-holiday screen does each
// time it runs: the files opened and parsed with libical, merged into the calendar. Target:
// under 10 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "fangjia.h"

namespace {

void BM_LoadShippedHolidays(benchmark::State& state) {
    const std::vector<std::filesystem::path> folders{TARVO_SHIPPED_HOLIDAYS};
    std::vector<std::string> messages;
    // The reader module is loaded once per run of the program; that is not in the figure.
    if (tarvo::loadHolidayCalendar(folders, &messages).lastDataYear() != 2026 || !messages.empty()) {
        state.SkipWithError("the shipped calendars did not load");
        return;
    }
    for (auto _ : state) {
        messages.clear();
        auto calendar = tarvo::loadHolidayCalendar(folders, &messages);
        benchmark::DoNotOptimize(calendar);
    }
}
BENCHMARK(BM_LoadShippedHolidays)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
