#pragma once
// Where a capture shows the code weakest: what the maker strengthens next.
#include <vector>

#include "qrcode/qr_grid.h"
#include "qrcode/verify/qr_check.h"

namespace tarvo::qrgen {

/// Data modules of the grid that a simple reader (sample at the module centre, local-mean
/// threshold) gets wrong in the capture, or gets right by less than slack; indices y × size + x.
std::vector<int> weakModules(const Captured& captured, const ModuleGrid& grid, int modulePixels, int quietZone,
                             int slack);

}  // namespace tarvo::qrgen
