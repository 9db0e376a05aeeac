#include "platform/posix/native.h"
#include "platform/posix/spawn.h"

namespace tarvo::platform::posix {

// xdg-open passes a web address to the desktop's default browser, which opens it in a new tab.
Result<void> XdgBrowser::openUrl(const std::string& url) { return startDetached({"xdg-open", url}); }

}  // namespace tarvo::platform::posix
