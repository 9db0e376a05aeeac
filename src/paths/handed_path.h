#pragma once
// Paths as people hand them over: dragged into a terminal, copied with Explorer's "Copy as
// path", pasted as a file:// URI, or starting with ~/. Used only where the text as given names
// nothing, so a name that really starts with a quote still works as typed.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/opening.h"
#include "result.h"

namespace tarvo::paths {

/// Whether a UTF-8 path names something on disk; a seam for tests.
using NamesSomething = std::function<bool(const std::string& utf8Path)>;

/// How the local system reads the handed-over forms.
struct HandedPathRules {
    std::string home;          // what a leading "~/" stands for; empty: "~/" is not expanded
    bool windowsPaths = false; // file:///C:/x is C:/x, file://host/share/x is //host/share/x
};

/// The rules of the system the program runs on (the home folder from HOME on POSIX systems), as
/// the platform gives its forms.
HandedPathRules localHandedPathRules();

/// True when the UTF-8 path names an existing file or folder; false for text no path can be.
bool existsOnDisk(const std::string& utf8Path);

/// The text inside one pair of matching quotes, one of `quotes` at both ends, with blanks
/// (spaces, tabs) around the pair trimmed; nullopt when the text is not so quoted.
std::optional<std::string> insideQuotes(std::string_view text, std::string_view quotes);

/// The local path a file:// URI stands for, percent-decoded; nullopt when the text is not a
/// file URI of this machine or holds a broken escape or an encoded NUL.
std::optional<std::string> fileUriPath(std::string_view text, bool windowsPaths);

/// "~/x" with the home folder in place of "~"; nullopt for any other text or without a home.
std::optional<std::string> homeExpanded(std::string_view text, std::string home);

/// The picture path handed over: the text itself when it names something; otherwise the first
/// of the text inside quotes, a file URI's path and "~/" taken as the home folder that names
/// something; otherwise the text itself, for the failure to name as typed.
std::string handedPicturePath(const std::string& typed, const HandedPathRules& rules,
                              const NamesSomething& names);

/// A stored program path in one pair of double quotes that names nothing loses its quotes, as
/// "Copy as path" gives them; any other text comes back as stored.
std::string withoutNeedlessQuotes(const std::string& stored, const NamesSomething& names);

/// What a stored program path opens: the text itself when it names something; otherwise
/// without needless quotes, and then "~/" taken as the home folder where that names something on
/// disk. Text holding a NUL comes back as stored, for the opener to refuse as it stands.
std::string openedTarget(const std::string& stored, const HandedPathRules& rules, const NamesSomething& names);

/// Opens a stored program path with the shell as it is handed over here (openedTarget, with this
/// system's rules): a name counts when it is on disk or a program the shell finds.
Result<void> openStored(platform::ShellOpener& shell, const std::string& stored);

}  // namespace tarvo::paths
