// The Windows program is one static file: the reader is linked in.
#include <exception>

#include "calendar/holiday_reader.h"

namespace tarvo::calendar {

Result<std::vector<HolidayEvent>> readHolidayFile(std::string_view text) {
    // As the Linux module answers at its C boundary, so that one file that can't be read is
    // skipped with its line on both systems and the other files still count.
    try {
        return readHolidayEvents(text);
    } catch (const std::exception&) {
        return failure("读取时出错");
    }
}

}  // namespace tarvo::calendar
