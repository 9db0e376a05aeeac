#include "platform/windows/native.h"

namespace tarvo::platform::windows {

bool WinQrGenerator::generate(const QrSettings&, std::string* error) {
    if (error) *error = "二维码生成功能尚未提供";
    return false;
}

}  // namespace tarvo::platform::windows
