// Output files: what a name is (devices as the system names them, links followed), temporary
// files renamed into place or files written straight through, and the temporary files removed
// when a command is interrupted.
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <random>
#include <string>
#include <system_error>

#include "platform/output_file.h"
#include "platform/temporaries.h"

namespace tarvo::platform {

namespace fs = std::filesystem;

namespace {

Temporaries<wchar_t> gTemporaries;
using Registered = Temporaries<wchar_t>::Registered;

BOOL WINAPI endOnControl(DWORD event) {
    // The statuses a shell gives SIGINT and SIGHUP.
    const UINT status = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? 130 : 129;
    if (!gTemporaries.beginEnding()) return TRUE;
    // A temporary file is open with delete sharing: it goes when its writer's handle closes,
    // which ending the process does. TerminateProcess, as _exit on POSIX: ExitProcess would run
    // the static destructors and the libraries' detach code under workers still making codes,
    // and can hang there.
    gTemporaries.forEach([](const wchar_t* name) { DeleteFileW(name); });
    TerminateProcess(GetCurrentProcess(), status);
    return TRUE;
}

bool writeAll(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

std::wstring uniqueSuffix() {
    std::random_device device;
    std::mt19937_64 engine((static_cast<std::uint64_t>(device()) << 32) ^ device());
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    std::wstring s;
    auto v = engine();
    for (int i = 0; i < 12; ++i, v >>= 4) s += kHex[v & 15];
    return s;
}

/// Names differ only in case on Windows' file systems: one key for both.
std::string keyOf(const fs::path& path) {
    std::wstring text = path.wstring();
    if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    const std::u8string utf8 = fs::path(text).u8string();
    return std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
}

fs::path resolved(const fs::path& path) {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? fs::absolute(path, ec).lexically_normal() : full;
}

/// The device a name stands for ("\\.\NUL" for "nul" or, where the system still says so,
/// "con.png"), or empty for a name of a file.
std::wstring deviceOf(const fs::path& named) {
    std::wstring full(MAX_PATH, L'\0');
    const DWORD n = GetFullPathNameW(named.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0 || n >= full.size()) return {};
    full.resize(n);
    return full.rfind(L"\\\\.\\", 0) == 0 ? full : std::wstring();
}

bool standardOutputIsConsole() {
    const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

}  // namespace

OutputTarget examineOutput(const fs::path& named) {
    OutputTarget target;
    target.file = named;
    target.key = keyOf(resolved(named));
    if (const std::wstring device = deviceOf(named); !device.empty()) {
        target.key = keyOf(device);
        target.file = device;
        // CON is the console the program runs in: it stands for standard output, as "-" does.
        if (_wcsicmp(device.c_str(), L"\\\\.\\CON") == 0) {
            target.kind = standardOutputIsConsole() ? OutputKind::Console : OutputKind::StandardOutput;
            return target;
        }
        target.kind = OutputKind::WriteThrough;
        return target;
    }
    std::error_code ec;
    const auto link = fs::symlink_status(named, ec);
    fs::path file = named;
    if (!ec && fs::is_symlink(link)) {
        file = fs::canonical(named, ec);
        if (ec) {
            // A link to a name not there yet, or a chain of links with no end.
            if (ec.value() == ERROR_CANT_RESOLVE_FILENAME) {
                target.kind = OutputKind::LinkLoop;
                return target;
            }
            const fs::path to = fs::read_symlink(named, ec);
            file = resolved(to.is_absolute() ? to : named.parent_path() / to);
        }
    }
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) return target;  // Unusable
        const fs::path folder = file.parent_path();
        const DWORD above = GetFileAttributesW(folder.empty() ? L"." : folder.c_str());
        if (above == INVALID_FILE_ATTRIBUTES || !(above & FILE_ATTRIBUTE_DIRECTORY)) {
            target.kind = OutputKind::NoFolder;
            target.file = folder;
            return target;
        }
        target.kind = OutputKind::New;
        target.file = resolved(file);
        target.key = keyOf(target.file);
        return target;
    }
    target.file = resolved(file);
    target.key = keyOf(target.file);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        target.kind = OutputKind::Folder;
    else if (attributes & FILE_ATTRIBUTE_READONLY)
        target.kind = OutputKind::ReadOnly;
    else
        target.kind = OutputKind::Regular;
    return target;
}

struct OutputStream::State {
    HANDLE h = INVALID_HANDLE_VALUE;
    bool own = true;  // standard output's handle is the process's, not closed here
    std::wstring target;
    std::wstring temp;  // empty when written straight through
    std::unique_ptr<Registered> guard;
    std::optional<WriteStep> openFailure;
    bool failed = false;
};

OutputStream::OutputStream(const OutputTarget& target) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.target = target.file.wstring();
    if (target.kind == OutputKind::StandardOutput) {
        s.h = GetStdHandle(STD_OUTPUT_HANDLE);
        s.own = false;
        if (s.h == nullptr || s.h == INVALID_HANDLE_VALUE) s.openFailure = WriteStep::Open;
        return;
    }
    if (target.kind == OutputKind::WriteThrough) {
        s.h = CreateFileW(s.target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (s.h == INVALID_HANDLE_VALUE) s.openFailure = WriteStep::Open;
        return;
    }
    // Same folder, so the rename never crosses volumes.
    s.temp = s.target + L"." + uniqueSuffix() + L".tmp";
    s.guard = std::make_unique<Registered>(gTemporaries, s.temp);
    // Delete sharing lets the control handler remove it while it is being written.
    s.h = CreateFileW(s.temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (s.h == INVALID_HANDLE_VALUE) s.openFailure = WriteStep::Temporary;
}

OutputStream::~OutputStream() {
    State& s = *state_;
    if (s.own && s.h != INVALID_HANDLE_VALUE && s.h != nullptr) CloseHandle(s.h);
    if (!s.temp.empty() && !s.openFailure) DeleteFileW(s.temp.c_str());  // not finished: nothing is left
}

std::optional<WriteStep> OutputStream::failedToOpen() const { return state_->openFailure; }

bool OutputStream::write(std::string_view bytes) {
    State& s = *state_;
    if (s.openFailure || s.h == INVALID_HANDLE_VALUE || s.failed) return false;
    if (!writeAll(s.h, bytes)) s.failed = true;
    return !s.failed;
}

std::optional<WriteStep> OutputStream::finish() {
    State& s = *state_;
    if (s.openFailure) return s.openFailure;
    const HANDLE h = s.h;
    s.h = INVALID_HANDLE_VALUE;
    if (s.own && !CloseHandle(h)) s.failed = true;
    if (s.failed) return WriteStep::Write;
    if (s.temp.empty()) return std::nullopt;
    if (!MoveFileExW(s.temp.c_str(), s.target.c_str(), MOVEFILE_REPLACE_EXISTING)) return WriteStep::Replace;
    s.temp.clear();
    return std::nullopt;
}

void endCleanlyOnInterrupt() { SetConsoleCtrlHandler(endOnControl, TRUE); }

}  // namespace tarvo::platform
