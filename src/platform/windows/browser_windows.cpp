#include "platform/windows/native.h"
#include "platform/windows/wide.h"

namespace tarvo::platform::windows {

// The shell passes a web address to the default browser, which opens it in a new tab.
bool ShellExecuteBrowser::openUrl(const std::string& url, std::string* error) {
    const std::wstring file = widen(url);
    const std::intptr_t code = execute_(file.c_str());
    if (code > 32) return true;
    if (error) *error = "无法打开网址 " + url + "：" + shellExecuteReason(code);
    return false;
}

}  // namespace tarvo::platform::windows
