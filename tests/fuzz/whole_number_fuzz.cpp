// Any bytes: the reading never crashes, and what it accepts is written back in canonical form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto n = tarvo::readWholeNumber(text);
    if (!n) return 0;
    // Canonical digits: ASCII, no leading zero unless the number is 0, never "-0".
    if (n->digits.empty() || (n->digits.size() > 1 && n->digits[0] == '0')) std::abort();
    for (char c : n->digits)
        if (c < '0' || c > '9') std::abort();
    if (n->negative && n->digits == "0") std::abort();
    // The canonical text reads back as itself.
    const auto again = tarvo::readWholeNumber(n->text());
    if (!again || again->text() != n->text()) std::abort();
    return 0;
}
