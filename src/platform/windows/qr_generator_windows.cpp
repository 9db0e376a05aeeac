#include "platform/windows/native.h"
#include "platform/handed_path.h"

namespace tarvo::platform::windows {

// The same portable generator as on Linux; paths are UTF-8 here and become wide inside it.
bool WinQrGenerator::generate(const QrSettings& settings, std::string* error) {
    return makeColourQrFromAnswer(settings, localHandedPathRules(), error);
}

}  // namespace tarvo::platform::windows
