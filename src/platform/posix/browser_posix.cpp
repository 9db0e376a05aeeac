#include "platform/posix/native.h"
#include "platform/posix/spawn.h"

namespace tarvo::platform::posix {

// xdg-open passes a web address to the desktop's default browser, which opens it in a new tab.
bool XdgBrowser::openUrl(const std::string& url, std::string* error) {
    return startDetached({"xdg-open", url}, error);
}

}  // namespace tarvo::platform::posix
