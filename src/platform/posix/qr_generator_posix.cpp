/*
 * Forwards to makeColourQrFromAnswer, adding the local rules for handed paths to the caller's
 * settings.
 */
#include "platform/posix/native.h"
#include "platform/handed_path.h"

namespace tarvo::platform::posix {

bool PosixQrGenerator::generate(const QrSettings& settings, std::string* error) {
    return makeColourQrFromAnswer(settings, localHandedPathRules(), error);
}

}  // namespace tarvo::platform::posix
