#include "paths/handed_path.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "files/utf8_path.h"
#include "unicode.h"

namespace tarvo::paths {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (unicode::asciiLower(text[i]) != prefix[i]) return false;
    }
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        const char byte = static_cast<char>(high * 16 + low);
        if (byte == '\0') return std::nullopt;  // no path holds a NUL
        out += byte;
        i += 2;
    }
    return out;
}

bool isDriveLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

HandedPathRules localHandedPathRules() {
    auto forms = platform::localPathForms();
    HandedPathRules rules;
    rules.home = std::move(forms.home);
    rules.windowsPaths = forms.windowsPaths;
    return rules;
}

bool existsOnDisk(const std::string& utf8Path) {
    if (utf8Path.empty() || utf8Path.find('\0') != std::string::npos) return false;
    const auto path = files::pathFromUtf8(utf8Path);
    std::error_code ec;
    return path && std::filesystem::exists(std::filesystem::status(*path, ec));
}

std::optional<std::string> insideQuotes(std::string_view text, std::string_view quotes) {
    text = trimmed(text);
    if (text.size() < 2) return std::nullopt;
    const char quote = text.front();
    if (quotes.find(quote) == std::string_view::npos || text.back() != quote) return std::nullopt;
    const std::string_view inside = text.substr(1, text.size() - 2);
    // One pair only: "a" "b" is two quoted texts, not one path.
    if (inside.empty() || inside.find(quote) != std::string_view::npos) return std::nullopt;
    return std::string(inside);
}

std::optional<std::string> fileUriPath(std::string_view text, bool windowsPaths) {
    if (!startsWithNoCase(text, "file:")) return std::nullopt;
    std::string_view rest = text.substr(5);
    if (const auto end = rest.find_first_of("?#"); end != std::string_view::npos) rest = rest.substr(0, end);
    std::string uncPrefix;
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
        if (!host.empty() && !(host.size() == 9 && startsWithNoCase(host, "localhost"))) {
            // Another machine's file: only Windows reaches it, as a UNC path.
            if (!windowsPaths) return std::nullopt;
            uncPrefix = "//" + std::string(host);
        }
    }
    if (!rest.starts_with('/')) return std::nullopt;
    auto path = percentDecoded(rest);
    if (!path) return std::nullopt;
    if (!uncPrefix.empty()) return uncPrefix + *path;
    // file:///C:/x names C:/x on Windows; old URIs write the colon as '|'.
    if (windowsPaths && path->size() >= 3 && isDriveLetter((*path)[1]) && ((*path)[2] == ':' || (*path)[2] == '|') &&
        (path->size() == 3 || (*path)[3] == '/')) {
        (*path)[2] = ':';
        path->erase(0, 1);
    }
    return path;
}

std::optional<std::string> homeExpanded(std::string_view text, std::string home) {
    if (home.empty() || !text.starts_with("~/")) return std::nullopt;
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return (home == "/" ? "" : home) + std::string(text.substr(1));
}

std::string handedPicturePath(const std::string& typed, const HandedPathRules& rules, const NamesSomething& names) {
    if (names(typed)) return typed;
    const auto quoted = insideQuotes(typed, "\"'");
    if (quoted && names(*quoted)) return *quoted;
    const std::string text = quoted ? *quoted : std::string(trimmed(typed));
    if (const auto uri = fileUriPath(text, rules.windowsPaths); uri && names(*uri)) return *uri;
    if (const auto expanded = homeExpanded(text, rules.home); expanded && names(*expanded)) return *expanded;
    return typed;
}

std::string withoutNeedlessQuotes(const std::string& stored, const NamesSomething& names) {
    if (names(stored)) return stored;
    if (auto inside = insideQuotes(stored, "\"")) return *std::move(inside);
    return stored;
}

std::string openedTarget(const std::string& stored, const HandedPathRules& rules, const NamesSomething& names) {
    if (stored.find('\0') != std::string::npos) return stored;
    std::string target = withoutNeedlessQuotes(stored, names);
    if (const auto expanded = homeExpanded(target, rules.home); expanded && !names(target) && existsOnDisk(*expanded))
        target = *expanded;
    return target;
}

Result<void> openStored(platform::ShellOpener& shell, const std::string& stored) {
    const auto names = [&shell](const std::string& text) { return existsOnDisk(text) || shell.findsProgram(text); };
    return shell.open(openedTarget(stored, localHandedPathRules(), names));
}

}  // namespace tarvo::paths
