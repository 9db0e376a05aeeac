#include "platform/handed_path.h"

namespace tarvo::platform {

// "~" means nothing to Windows' own consoles; file URIs name drives and shares.
HandedPathRules localHandedPathRules() {
    HandedPathRules rules;
    rules.windowsPaths = true;
    return rules;
}

}  // namespace tarvo::platform
