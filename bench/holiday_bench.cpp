// Reading every holiday calendar shipped with the program and its festival date table, as the
// next-holiday screen does each time it runs: the files opened and parsed with libical, merged
// into the calendar with the later years worked out. Target: under 10 ms.
#include <benchmark/benchmark.h>

#include "fangjia.h"

namespace {

const tarvo::calendar::CalendarFolders kShipped{
    {TARVO_SHIPPED_HOLIDAYS}, std::filesystem::path(TARVO_SHIPPED_HOLIDAYS) / tarvo::calendar::kFestivalTableName};

void BM_LoadShippedHolidays(benchmark::State& state) {
    // The reader module is loaded once per run of the program; that is not in the figure.
    const auto first = tarvo::calendar::loadHolidayCalendar(kShipped);
    if (first.calendar.lastYear() != 2100 || !first.messages.empty()) {
        state.SkipWithError("the shipped calendars did not load");
        return;
    }
    for (auto _ : state) {
        auto loaded = tarvo::calendar::loadHolidayCalendar(kShipped);
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_LoadShippedHolidays)->Unit(benchmark::kMillisecond);

/// The screen's answer once loaded: whether today is off and the next break, for a day in every
/// month of the worked-out years.
void BM_NextHolidayAcrossTheYears(benchmark::State& state) {
    const auto loaded = tarvo::calendar::loadHolidayCalendar(kShipped);
    for (auto _ : state) {
        for (int year = 2027; year <= 2100; ++year) {
            for (int month = 1; month <= 12; ++month) {
                benchmark::DoNotOptimize(tarvo::holidayLines(loaded.calendar, {year, month, 15, 12, 0, 0, 0}));
            }
        }
    }
}
BENCHMARK(BM_NextHolidayAcrossTheYears)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
