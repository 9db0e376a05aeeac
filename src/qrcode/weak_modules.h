#pragma once
// Where a capture shows the code weakest: what the maker strengthens next.
#include <vector>

#include "qrcode/qr_grid.h"
#include "qrcode/verify/qr_check.h"

namespace tarvo::qrgen {

struct WeakModule {
    int index;    // y × size + x
    int shortBy;  // lightness steps its sample lacks to clear the threshold by more than slack (≥ 1)
};

/// Data modules of the grid that a simple reader (sample at the module centre, local-mean
/// threshold) gets wrong in the capture, or gets right by no more than slack, in index order.
std::vector<WeakModule> weakModules(const Captured& captured, const ModuleGrid& grid, int modulePixels, int quietZone,
                                    int slack);

}  // namespace tarvo::qrgen
