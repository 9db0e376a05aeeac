#pragma once
// The calendar file reader behind a plain C interface: on Linux it lives in a module loaded when
// a calendar file is first read, so that libical and the ICU libraries it needs are not loaded at
// every start of the program.
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define TARVO_HOLIDAY_EXPORT
#else
#define TARVO_HOLIDAY_EXPORT __attribute__((visibility("default")))
#endif

typedef struct tarvo_holiday_event {
    int year, month, day;  // the first day
    int days;              // consecutive days, 1 or more
    int day_off;           // 1: a holiday period; 0: adjusted working days
    char name[128];        // the holiday's name, UTF-8, NUL-terminated; may be empty
} tarvo_holiday_event;

/// Reads the holiday events of an iCalendar text of size bytes into out (room for capacity
/// events). Returns how many were written; -1 with a NUL-terminated Chinese reason in why (at most
/// why_capacity bytes) when the text can't be used. Never throws.
TARVO_HOLIDAY_EXPORT long tarvo_read_holidays(const char* text, size_t size, tarvo_holiday_event* out,
                                              size_t capacity, char* why, size_t why_capacity);

typedef long (*tarvo_read_holidays_fn)(const char*, size_t, tarvo_holiday_event*, size_t, char*, size_t);

#ifdef __cplusplus
}  // extern "C"
#endif
