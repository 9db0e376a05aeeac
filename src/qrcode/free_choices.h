#pragma once
// What a code may choose freely, made to follow the picture so that the blend has less to change:
// the mask (every reader takes any of the eight) and the bits after the message's end (readers
// stop at the terminator, so the padding up to the symbol's capacity may take any value). Both
// are judged by the picture's leaning: which colour each module is cheaper to draw in.
#include <string_view>
#include <vector>

#include "picture/image.h"
#include "qrcode/qr_blend.h"
#include "qrcode/qr_grid.h"

namespace tarvo::qrcode {

/// For each module (y × size + x), how much more the blend has to change it to draw it light
/// than dark over the backdrop, against the local mean and tuning.margin (< 0: light is cheaper);
/// 0 for function patterns, and everywhere when the backdrop is not of the symbol's size.
std::vector<int> pictureLeaning(const ModuleGrid& grid, const picture::RgbImage& backdrop, int modulePixels,
                                const BlendTuning& tuning = {});

/// Of the eight mask patterns, the one whose data modules agree best with the picture's leaning:
/// the least lightness the blend has to change. The grid returned carries that mask. Ties go to
/// the lower mask number.
ModuleGrid chooseMask(const ModuleGrid& grid, EcLevel level, const std::vector<int>& leaning);

/// The same symbol with its free bits chosen so that the modules the picture leans on most take
/// the colour it leans to; the remainder modules after the last codeword follow it too. leaning
/// has one entry a module (y × size + x): > 0 the picture favours dark there by that much, < 0
/// light, 0 either. Error correction is worked out again for the new bits, so the symbol reads
/// as the same bytes. The grid comes back unchanged when it has no free bits, or when it is not
/// the plain byte-mode encoding of `bytes` that this reads back.
ModuleGrid fitFreeBits(const ModuleGrid& grid, EcLevel level, std::string_view bytes, const std::vector<int>& leaning);

/// All the free choices for this backdrop: the mask that already agrees best with the picture,
/// then the free bits set to follow it.
ModuleGrid chooseFreely(const ModuleGrid& grid, EcLevel level, std::string_view bytes,
                        const picture::RgbImage& backdrop, int modulePixels, const BlendTuning& tuning = {});

}  // namespace tarvo::qrcode
