// The console, and the arguments and standard streams, all crossing the system as UTF-16.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <memory>

#include "platform/windows/native.h"

namespace tarvo::platform::windows {

namespace {

bool isConsoleHandle(HANDLE h, DWORD* mode) {
    // A missing handle (no console at all) is simply not a console.
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, mode) != 0;
}

/// Length of the longest prefix made of whole UTF-8 sequences: a write may end
/// in the middle of a character, whose rest comes with the next write.
size_t wholeSequences(std::string_view s) {
    size_t i = s.size();
    size_t back = 0;
    while (i > 0 && back < 4) {
        const auto c = static_cast<unsigned char>(s[i - 1]);
        if ((c & 0xC0) != 0x80) {
            size_t need = 1;
            if ((c & 0xE0) == 0xC0) need = 2;
            else if ((c & 0xF0) == 0xE0) need = 3;
            else if ((c & 0xF8) == 0xF0) need = 4;
            return back + 1 < need ? i - 1 : s.size();
        }
        --i;
        ++back;
    }
    return s.size();
}

}  // namespace

std::optional<InputLine> readConsoleLine(const std::function<ConsoleChunk()>& read) {
    // Bounds the reads Ctrl-C cuts short in a row, should the console keep cutting them.
    constexpr int kMaxInterruptions = 200;
    // A text has no more UTF-16 units than UTF-8 bytes: a line past the bound and its line end
    // in units is past it in bytes too.
    constexpr std::size_t kMaxUnits = kLineLimit + 2;
    std::wstring line;
    bool tooLong = false;
    int interruptions = 0;
    for (;;) {
        const ConsoleChunk chunk = read();
        if (chunk.kind == ConsoleChunk::Kind::Interrupted && ++interruptions < kMaxInterruptions) continue;
        if (chunk.kind != ConsoleChunk::Kind::Text) {
            if (line.empty()) return std::nullopt;
            break;
        }
        interruptions = 0;
        if (chunk.text.empty()) continue;
        // Past the bound only the line's first unit (for Ctrl+Z) is kept; the rest is skipped.
        if (!tooLong && line.size() + chunk.text.size() > kMaxUnits) {
            tooLong = true;
            line.assign(1, line.empty() ? chunk.text.front() : line.front());
        }
        if (!tooLong) line += chunk.text;
        if (chunk.text.back() == L'\n') break;
    }
    // Ctrl+Z typed at the start of a line ends the input, as in other console programs.
    if (!line.empty() && line.front() == L'\x1a') return std::nullopt;
    if (tooLong) return InputLine{{}, true};
    if (!line.empty() && line.back() == L'\n') line.pop_back();
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    LineGatherer gathered;
    gathered.add(narrow(line));
    return gathered.take();
}

WinConsole::WinConsole() {
    out_ = GetStdHandle(STD_OUTPUT_HANDLE);
    in_ = GetStdHandle(STD_INPUT_HANDLE);
    DWORD outMode = 0;
    DWORD inMode = 0;
    outIsConsole_ = isConsoleHandle(out_, &outMode);
    inIsConsole_ = isConsoleHandle(in_, &inMode);
    if (outIsConsole_) {
        savedOutMode_ = outMode;
        savedOutputCp_ = GetConsoleOutputCP();
        // UTF-8 for anything else writing bytes to this console (child commands),
        // and ANSI colour sequences interpreted rather than shown.
        SetConsoleOutputCP(CP_UTF8);
        SetConsoleMode(out_, outMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

WinConsole::~WinConsole() {
    flush();
    if (outIsConsole_) {
        SetConsoleMode(out_, savedOutMode_);
        if (savedOutputCp_ != 0) SetConsoleOutputCP(savedOutputCp_);
    }
}

void WinConsole::write(std::string_view text) {
    if (!outIsConsole_) {
        // Bytes as they are: no C runtime text mode, so no LF -> CR LF.
        pending_.append(text);
        if (pending_.size() >= 8192) flush();
        return;
    }
    std::string bytes = std::move(pending_);
    pending_.clear();
    bytes.append(text);
    const size_t whole = wholeSequences(bytes);
    pending_ = bytes.substr(whole);
    std::wstring wide = widen(std::string_view(bytes).substr(0, whole));
    const wchar_t* p = wide.data();
    size_t left = wide.size();
    while (left > 0) {
        const DWORD chunk = left > 8192 ? 8192 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteConsoleW(out_, p, chunk, &written, nullptr) || written == 0) break;
        p += written;
        left -= written;
    }
}

void WinConsole::flush() {
    if (outIsConsole_ || pending_.empty()) return;
    const char* p = pending_.data();
    size_t left = pending_.size();
    // A missing or closed output swallows the text: there is nowhere to report it.
    while (left > 0 && out_ != nullptr && out_ != INVALID_HANDLE_VALUE) {
        const DWORD chunk = left > 65536 ? 65536 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(out_, p, chunk, &written, nullptr) || written == 0) break;
        p += written;
        left -= written;
    }
    pending_.clear();
}

std::optional<InputLine> WinConsole::readLine() {
    flush();
    if (inIsConsole_) {
        return readConsoleLine([this] {
            wchar_t buffer[256];
            DWORD got = 0;
            SetLastError(ERROR_SUCCESS);
            const BOOL ok = ReadConsoleW(in_, buffer, 256, &got, nullptr);
            if (got > 0 && ok) return ConsoleChunk{ConsoleChunk::Kind::Text, std::wstring(buffer, got)};
            if (GetLastError() == ERROR_OPERATION_ABORTED) {
                // The control handler runs on a thread of its own: give it a moment.
                Sleep(50);
                return ConsoleChunk{ConsoleChunk::Kind::Interrupted, {}};
            }
            return ConsoleChunk{};
        });
    }
    // Redirected input: raw bytes up to LF, read ahead into a buffer.
    LineGatherer line;
    bool any = false;
    for (;;) {
        const size_t lf = inBuffer_.find('\n');
        if (lf != std::string::npos) {
            line.add(std::string_view(inBuffer_).substr(0, lf));
            inBuffer_.erase(0, lf + 1);
            break;
        }
        any = any || !inBuffer_.empty();
        line.add(inBuffer_);
        inBuffer_.clear();
        char chunk[4096];
        DWORD got = 0;
        const bool ok = in_ != nullptr && in_ != INVALID_HANDLE_VALUE &&
                        ::ReadFile(in_, chunk, sizeof chunk, &got, nullptr) && got > 0;
        if (!ok) {
            if (!any) return std::nullopt;
            break;
        }
        inBuffer_.append(chunk, got);
    }
    return line.take();
}

}  // namespace tarvo::platform::windows

namespace tarvo::platform {

std::vector<std::string> commandLineArguments(int, char**) {
    std::vector<std::string> args;
    int count = 0;
    struct LocalFreer {
        void operator()(LPWSTR* p) const { LocalFree(p); }
    };
    const std::unique_ptr<LPWSTR, LocalFreer> wide(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!wide) return args;
    for (int i = 1; i < count; ++i) args.push_back(windows::narrow(wide.get()[i]));
    return args;
}

bool writeStandardStream(std::string_view utf8, bool toError) {
    const HANDLE h = GetStdHandle(toError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode)) {
        // A console shows UTF-16 right whatever its code page.
        const std::wstring wide = windows::widen(utf8);
        DWORD written = 0;
        return WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
    }
    // Redirected: the UTF-8 bytes as they are, in pieces a DWORD can count.
    std::string_view left = utf8;
    while (!left.empty()) {
        const DWORD chunk = left.size() > 65536 ? 65536 : static_cast<DWORD>(left.size());
        DWORD written = 0;
        if (!WriteFile(h, left.data(), chunk, &written, nullptr) || written == 0) return false;
        left.remove_prefix(written);
    }
    return true;
}

bool standardStreamIsTerminal(bool error) {
    const HANDLE h = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

Result<std::string> readStandardInput(std::size_t most) {
    const HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return failure("标准输入已关闭");
    if (most == 0) return std::string();
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode)) {
        // Typed text comes as UTF-16 whatever the code page; Ctrl+Z at a line's start ends it.
        // A UTF-16 unit becomes at most three UTF-8 bytes.
        std::wstring wide(std::max<std::size_t>(1, std::min<std::size_t>(most / 3, 4096)), L'\0');
        DWORD got = 0;
        if (!ReadConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &got, nullptr) || got == 0)
            return std::string();
        wide.resize(got);
        if (wide.front() == L'\x1a') return std::string();
        return windows::narrow(wide);
    }
    std::string chunk(std::min<std::size_t>(most, 65536), '\0');
    DWORD got = 0;
    if (!::ReadFile(h, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr)) {
        // The writer of a pipe closing its end is the end of input, not a failure.
        if (GetLastError() == ERROR_BROKEN_PIPE) return std::string();
        return failure("无法读取标准输入");
    }
    chunk.resize(got);
    return chunk;
}

}  // namespace tarvo::platform
