#pragma once
// Where a capture shows the code weakest: what the maker strengthens next.
#include <vector>

#include "qrcode/qr_grid.h"
#include "qrcode/verify/qr_check.h"

namespace tarvo::qrcode {

struct WeakModule {
    int index;    // y × size + x
    int shortBy;  // lightness steps its sample lacks to clear the threshold by more than slack (≥ 1)
};

/// Data modules of the grid that a simple reader (sample at the module centre, local-mean
/// threshold) gets wrong in the capture, or gets right by no more than slack, in index order.
// A plain local mean, not the block-wise binariser of some readers, whose rule for nearly flat
// blocks pulls the threshold down over light parts of a picture, so that dark modules there read
// light under blur. Flagging those as well closes that reader's gap under blur, but at the price
// in picture every other way of buying those reads has cost too.
// Measured with bench/qr_scan (full set, seed 7).
std::vector<WeakModule> weakModules(const qrcode::verify::Captured& captured, const ModuleGrid& grid, int modulePixels,
                                    int quietZone, int slack);

}  // namespace tarvo::qrcode
