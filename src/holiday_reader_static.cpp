// The Windows program is one static file: the reader is linked in.
#include "holiday_reader.h"

namespace tarvo {

bool readHolidayFile(std::string_view text, std::vector<HolidayEvent>* events, std::string* why) {
    try {
        return readHolidayEvents(text, events, why);
    } catch (const std::exception&) {
        *why = "读取时出错";
        return false;
    }
}

}  // namespace tarvo
