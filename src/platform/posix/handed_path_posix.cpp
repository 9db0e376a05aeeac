#include <cstdlib>

#include "platform/handed_path.h"

namespace tarvo::platform {

// A shell expands "~/" from HOME; only an absolute folder is taken.
HandedPathRules localHandedPathRules() {
    HandedPathRules rules;
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') rules.home = home;
    return rules;
}

}  // namespace tarvo::platform
