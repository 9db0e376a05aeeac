/*
 * Serves the native set until setServices copies another in.
 */
#include "platform/platform.h"

namespace tarvo::platform {

namespace {
Services* installed = nullptr;
Services override_;
}  // namespace

Services& services() { return installed ? *installed : nativeServices(); }

void setServices(const Services& s) {
    // Only pointers are copied, so the implementations must outlive their use.
    override_ = s;
    installed = &override_;
}

}  // namespace tarvo::platform
