#include "platform/posix/native.h"

namespace tarvo::platform::posix {

bool PosixSpeech::speak(std::string_view) { return false; }

}  // namespace tarvo::platform::posix
