// Opening things as a double click would, and web addresses in the default browser.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/posix/native.h"
#include "platform/posix/program.h"
#include "platform/posix/spawn.h"

namespace tarvo::platform::posix {

namespace {

/// An executable file that the system can run itself: a binary or a script with its #! line.
/// Documents on disks that mark every file executable (FAT, NTFS) are left to xdg-open.
bool isProgramFile(const std::string& path) {
    if (access(path.c_str(), X_OK) != 0) return false;
    std::ifstream in(path, std::ios::binary);
    std::array<char, 4> head{};
    in.read(head.data(), head.size());
    const std::string_view start(head.data(), static_cast<std::size_t>(in.gcount()));
    return start.starts_with("\x7f" "ELF") || start.starts_with("#!");
}

/// The folders that hold installed desktop entries, most personal first.
std::vector<std::filesystem::path> applicationFolders() {
    std::vector<std::filesystem::path> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
        folders.emplace_back(std::filesystem::path(dataHome) / "applications");
    else if (home != nullptr && home[0] == '/')
        folders.emplace_back(std::filesystem::path(home) / ".local/share/applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    const std::string_view dirs = dataDirs != nullptr && dataDirs[0] != '\0' ? dataDirs : "/usr/local/share:/usr/share";
    // Only absolute folders count here: an empty or relative entry is skipped.
    for (const std::string_view dir : searchListEntries(dirs)) {
        if (dir.starts_with('/')) folders.emplace_back(std::filesystem::path(dir) / "applications");
    }
    return folders;
}

/// gtk-launch takes a desktop file id, not a path: the entry's place under an applications
/// folder with '/' turned into '-'. None for a file kept anywhere else.
std::optional<std::string> desktopFileId(const std::string& path) {
    std::error_code ec;
    const auto file = std::filesystem::canonical(path, ec);
    if (ec) return std::nullopt;
    for (const auto& folder : applicationFolders()) {
        const auto base = std::filesystem::canonical(folder, ec);
        if (ec) continue;
        const auto relative = file.lexically_relative(base);
        if (relative.empty() || *relative.begin() == "..") continue;
        std::string id = relative.generic_string();
        for (char& c : id)
            if (c == '/') c = '-';
        return id;
    }
    return std::nullopt;
}

// As the Windows shell's refusal reads.
constexpr const char* kHoldsNul = "：其中含有空字符（NUL），无法原样传递";

// xdg-open passes a web address to the desktop's default browser, which opens it in a new tab,
// and a document or folder to the program the desktop opens it with.
Result<void> xdgOpen(const std::string& target) { return startDetached({"xdg-open", target}); }

/// A desktop entry starts the program it describes, through the desktop's launcher.
Result<void> launchDesktopEntry(const std::string& path) {
    if (const auto gio = findProgram("gio")) return startDetachedAt(*gio, {"gio", "launch", path});
    if (const auto gtkLaunch = findProgram("gtk-launch")) {
        if (const auto id = desktopFileId(path)) return startDetachedAt(*gtkLaunch, {"gtk-launch", *id});
    }
    return xdgOpen(path);
}

}  // namespace

// As a double click would: a program starts, a desktop entry launches, anything else goes to
// xdg-open (documents, folders, web addresses). The text is one path, never split.
Result<void> XdgShellOpener::open(const std::string& target) {
    // The system reads a name only up to a NUL: what it opened would not be what is stored.
    if (target.find('\0') != std::string::npos) return failure("无法打开 " + target + kHoldsNul);
    struct stat st {};
    if (stat(target.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode) && target.ends_with(".desktop")) return launchDesktopEntry(target);
        if (S_ISREG(st.st_mode) && isProgramFile(target)) return startDetachedAt(target, {target});
        return xdgOpen(target);
    }
    if (target.find('/') == std::string::npos) {
        if (const auto program = findProgram(target)) return startDetachedAt(*program, {target});
    }
    return xdgOpen(target);
}

bool XdgShellOpener::findsProgram(const std::string& name) {
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos && findProgram(name).has_value();
}

Result<void> XdgBrowser::openUrl(const std::string& url) {
    if (url.find('\0') != std::string::npos) return failure("无法打开网址 " + url + kHoldsNul);
    return xdgOpen(url);
}

}  // namespace tarvo::platform::posix
