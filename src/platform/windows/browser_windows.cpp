#include "platform/windows/native.h"

namespace tarvo::platform::windows {

// The shell passes a web address to the default browser, which opens it in a new tab.
bool ShellExecuteBrowser::openUrl(const std::string& url, std::string* error) {
    return shellExecuteText(execute_, url, "无法打开网址 ", error);
}

}  // namespace tarvo::platform::windows
