// Any bytes as the typed off-work time: the reading never crashes, accepts exactly H:M with one
// or two ASCII digits per field in range, and the countdown built from it stays within a day.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fangjia.h"

namespace {

bool digits(std::string_view s) {
    if (s.empty() || s.size() > 2) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

int value(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

/// The rule written out separately: exactly one colon, a field of one or two digits on each side.
bool shouldAccept(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    const auto h = text.substr(0, colon);
    const auto m = text.substr(colon + 1);
    if (!digits(h) || !digits(m)) return false;
    return value(h) <= 23 && value(m) <= 59;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = tarvo::parseOffWorkTime(text);
    if (parsed.has_value() != shouldAccept(text)) std::abort();
    if (!parsed) return 0;
    const auto colon = text.find(':');
    if (parsed->hour != value(text.substr(0, colon)) || parsed->minute != value(text.substr(colon + 1))) std::abort();

    // Any moment of the day, the fraction included, taken from the input's bytes.
    unsigned long long seed = 1469598103934665603ULL;
    for (size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 1099511628211ULL;
    tarvo::platform::LocalDateTime now{2021, 6, 1, static_cast<int>(seed % 24), static_cast<int>(seed / 24 % 60),
                                       static_cast<int>(seed / 1440 % 60), static_cast<int>(seed / 86400 % 1000000000)};
    const long long s = tarvo::secondsUntil(*parsed, now);
    if (s < 0 || s >= 86400) std::abort();
    // Now plus s seconds (and the dropped fraction) lands on the typed time.
    const long long nowSec = now.hour * 3600LL + now.minute * 60LL + now.second;
    const long long target = parsed->hour * 3600LL + parsed->minute * 60LL;
    const long long landed = (nowSec + s + (now.nanosecond > 0 ? 1 : 0)) % 86400;
    if (landed != target) std::abort();
    const auto lines = tarvo::offWorkLines(s);
    if (lines.second_str != "距离下班还有:" + std::to_string(s) + "秒") std::abort();
    return 0;
}
