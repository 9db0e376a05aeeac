#pragma once
// The bits after the message's end: readers stop at the terminator, so whatever follows it (the
// padding up to the symbol's capacity) may take any value. Chosen well, they make modules follow
// the picture, and the blend has less to change.
#include <string_view>
#include <vector>

#include "qrcode/qr_grid.h"

namespace tarvo::qrgen {

/// The same symbol with its free bits chosen so that the modules the picture leans on most take
/// the colour it leans to; the remainder modules after the last codeword follow it too. leaning
/// has one entry a module (y × size + x): > 0 the picture favours dark there by that much, < 0
/// light, 0 either. Error correction is worked out again for the new bits, so the symbol reads
/// as the same bytes. The grid comes back unchanged when it has no free bits, or when it is not
/// the plain byte-mode encoding of `bytes` that this reads back.
ModuleGrid fitFreeBits(const ModuleGrid& grid, EcLevel level, std::string_view bytes, const std::vector<int>& leaning);

}  // namespace tarvo::qrgen
