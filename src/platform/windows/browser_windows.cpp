#include "platform/windows/native.h"

namespace tarvo::platform::windows {

// The shell passes a web address to the default browser, which opens it in a new tab.
Result<void> ShellExecuteBrowser::openUrl(const std::string& url) {
    return shellExecuteText(execute_, url, "无法打开网址 ");
}

}  // namespace tarvo::platform::windows
