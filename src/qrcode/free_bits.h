#pragma once
// What the codewords leave open to the picture. The bits after the message's end: readers stop at
// the terminator, so whatever follows it (the padding up to the symbol's capacity) may take any
// value. Chosen well, they make modules follow the picture, and the blend has less to change. And
// a codeword or so in each block: readers correct it when it reads wrong.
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

/// Per module (y × size + x), true where it carries one of the codewords to be left as the
/// picture has them: in each error correction block, the perBlock codewords the picture is
/// farthest from (by leaning, as above). All false when the blocks cannot be read back from the
/// grid, or each corrects fewer than 8 codewords (every block of level H corrects 8 or more); a
/// codeword the picture already agrees with is never chosen.
std::vector<bool> codewordsLeftToPicture(const ModuleGrid& grid, EcLevel level, const std::vector<int>& leaning,
                                         int perBlock);

}  // namespace tarvo::qrgen
