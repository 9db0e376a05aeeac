#pragma once
// How many codes a batch makes at once: one a core, as far as memory and address space allow.
#include <cstdint>
#include <string_view>

#include "platform/processors.h"

namespace tarvo::cli {

/// Codes to make at once on `cores` cores when each may take `perCode` bytes at its peak (0: no
/// bound but the cores), within what `room` leaves: a quarter of the free memory is left to the
/// rest of the machine, an eighth of the address space to the program's own other needs. At
/// least 1: a code too large for the room is still tried, alone.
int codesAtOnce(int cores, std::uint64_t perCode, const platform::MemoryRoom& room);

/// Whether a failure's reason is a lack of memory, which may pass once other codes are done.
bool lackedMemory(std::string_view reason);

}  // namespace tarvo::cli
