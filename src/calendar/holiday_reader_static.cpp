// The Windows program is one static file: the reader is linked in.
#include "calendar/holiday_reader.h"

namespace tarvo {

Result<std::vector<HolidayEvent>> readHolidayFile(std::string_view text) {
    try {
        return readHolidayEvents(text);
    } catch (const std::exception&) {
        return failure("读取时出错");
    }
}

}  // namespace tarvo
