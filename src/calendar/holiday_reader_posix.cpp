// Loads the calendar reader module when a calendar file is first read: libical brings ICU's
// shared libraries with it, which would otherwise be loaded (and cost start-up time) on every run.
#include <cstring>
#include <string>

#include "calendar/holiday_module.h"
#include "calendar/holiday_reader.h"
#include "platform/posix/loaded_once.h"
#include "platform/posix/program.h"

namespace tarvo::calendar {

namespace {

struct Module {
    tarvo_read_holidays_fn read = nullptr;
    std::string error;
    bool lackedMemory = false;  // worth trying again once memory is free
    bool works() const { return read != nullptr; }

    Module() {
        auto handle = platform::posix::SharedLibrary::openOwnModule(TARVO_HOLIDAY_MODULE_NAME);
        if (!handle) {
            lackedMemory = platform::posix::loaderLackedMemory(handle.error());
            error = lackedMemory ? "内存不足，无法加载日历读取模块 " TARVO_HOLIDAY_MODULE_NAME
                                 : "无法加载日历读取模块 " TARVO_HOLIDAY_MODULE_NAME "：" + handle.error();
            return;
        }
        const auto found = handle->function<tarvo_read_holidays_fn>("tarvo_read_holidays");
        if (!found) {
            error = "日历读取模块 " TARVO_HOLIDAY_MODULE_NAME " 不完整";
            return;
        }
        read = *found;
        // Never unloaded: libical's C++-using dependencies register exit-time clean-up.
        handle->stayLoaded();
    }
};

/// The reader, or why there is none.
Result<tarvo_read_holidays_fn> reader() {
    static platform::posix::LoadedOnce<Module> module;
    return module.with([](const Module& loaded) -> Result<tarvo_read_holidays_fn> {
        if (!loaded.works()) return failure(loaded.error);
        return loaded.read;
    });
}

}  // namespace

Result<std::vector<HolidayEvent>> readHolidayFile(std::string_view text) {
    const auto read = reader();
    if (!read) return failure(read.error());
    std::vector<tarvo_holiday_event> out(kMaxHolidayFileEvents);
    char reason[256];
    const long n = (*read)(text.data(), text.size(), out.data(), out.size(), reason, sizeof reason);
    if (n < 0) return failure(reason);
    std::vector<HolidayEvent> events;
    for (long i = 0; i < n; ++i) {
        const auto& e = out[static_cast<std::size_t>(i)];
        const std::string_view name(e.name, strnlen(e.name, sizeof e.name));
        events.push_back(HolidayEvent{e.year, e.month, e.day, e.days, e.day_off != 0, std::string(name)});
    }
    return events;
}

}  // namespace tarvo::calendar
