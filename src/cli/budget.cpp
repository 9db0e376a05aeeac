/*
 * Bounds how many codes are made together by cores, memory and address space, and recognises
 * memory failures by their wording.
 */
#include "cli/budget.h"

#include <algorithm>

namespace tarvo::cli {

int codesAtOnce(int cores, std::uint64_t perCode, const platform::MemoryRoom& room) {
    std::uint64_t most = static_cast<std::uint64_t>(std::max(1, cores));
    if (perCode == 0) return static_cast<int>(most);
    // Dividing before multiplying cannot overflow: 8 GiB free at 1 GiB a code allows 6.
    if (room.free) most = std::min(most, *room.free / 4 * 3 / perCode);
    if (room.addressSpace) most = std::min(most, *room.addressSpace / 8 * 7 / (perCode + room.perThread));
    return static_cast<int>(std::max<std::uint64_t>(1, most));
}

bool lackedMemory(std::string_view reason) { return reason.find("内存不足") != std::string_view::npos; }

}  // namespace tarvo::cli
