/*
 * Turns the C++ reader's result, strings and exceptions into plain C values: events go into the
 * caller's array and their count comes back, while a refusal, too small an array or a caught
 * exception all end in the shared tail that writes the reason and returns -1.
 */
#include "calendar/holiday_module.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "calendar/holiday_file.h"

static_assert(sizeof(tarvo_holiday_event{}.name) > tarvo::calendar::kMaxHolidayNameBytes);

extern "C" long tarvo_read_holidays(const char* text, size_t size, tarvo_holiday_event* out, size_t capacity,
                                    char* why, size_t why_capacity) {
    std::string reason;
    try {
        const auto events = tarvo::calendar::readHolidayEvents(std::string_view(text, size));
        if (!events) {
            reason = events.error();
        } else if (events->size() > capacity) {
            reason = "事件太多";
        } else {
            for (std::size_t i = 0; i < events->size(); ++i) {
                const auto& e = (*events)[i];
                // The empty braces zero the whole name, so the copy of at most 127 bytes below
                // stays NUL-terminated.
                out[i] = tarvo_holiday_event{e.year, e.month, e.day, e.days, e.dayOff ? 1 : 0, {}};
                // The reader keeps names within the field, cut on a character boundary.
                std::memcpy(out[i].name, e.name.data(), std::min(e.name.size(), sizeof out[i].name - 1));
            }
            return static_cast<long>(events->size());
        }
    } catch (const std::exception&) {
        reason = "读取时出错";
    }
    // A null or zero-sized why is skipped; with size 0, why_capacity - 1 would wrap around.
    if (why && why_capacity) {
        // Cut on a character boundary.
        std::size_t n = std::min(reason.size(), why_capacity - 1);
        while (n > 0 && n < reason.size() && (static_cast<unsigned char>(reason[n]) & 0xC0) == 0x80) --n;
        std::memcpy(why, reason.data(), n);
        why[n] = '\0';
    }
    return -1;
}
