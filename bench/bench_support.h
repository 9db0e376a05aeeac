#pragma once
// Stand-ins that let a benchmark run screens at full speed: a console that swallows output,
// no "cls", no pauses, no browser. The rest of the platform stays real.
#include <cstddef>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "platform/platform.h"

namespace tarvo::bench {

class SinkConsole final : public platform::Console {
public:
    std::deque<std::string> input;
    std::size_t written = 0;
    void write(std::string_view text) override { written += text.size(); }
    void flush() override {}
    std::optional<platform::InputLine> readLine() override {
        if (input.empty()) return std::nullopt;
        platform::LineGatherer line;
        line.add(input.front());
        input.pop_front();
        return line.take();
    }
    bool isTerminal() const override { return false; }
};

class NoCommands final : public platform::CommandRunner {
public:
    Result<void> run(platform::SystemCommand) override { return {}; }
};

class NoPause final : public platform::Pauser {
public:
    void pause(double) override {}
};

class NoBrowser final : public platform::Browser {
public:
    Result<void> openUrl(const std::string&) override { return {}; }
};

inline SinkConsole console;
inline NoCommands commands;
inline NoPause pauser;
inline NoBrowser browser;

/// Once per process: a scratch working directory (removed at exit) and the stand-ins installed.
inline void setUpOnce(const char* name) {
    static const bool done = [name] {
        namespace fs = std::filesystem;
        const auto dir = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        fs::current_path(dir);
        std::atexit([] {
            const auto here = fs::current_path();
            fs::current_path(fs::temp_directory_path());
            std::error_code ignored;
            fs::remove_all(here, ignored);
        });
        platform::Services services = platform::nativeServices();
        services.console = &console;
        services.commands = &commands;
        services.pauser = &pauser;
        services.browser = &browser;
        platform::setServices(services);
        return true;
    }();
    (void)done;
}

}  // namespace tarvo::bench
