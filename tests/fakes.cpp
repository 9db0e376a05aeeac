#include "fakes.h"

namespace tarvo::testing {

std::optional<platform::InputLine> FakeConsole::readLine() {
    // An exhausted queue reads as no line at all, whereas a queued empty string is still taken as
    // input.
    if (input.empty()) return std::nullopt;
    // Through the bound the real consoles keep to.
    platform::LineGatherer line;
    line.add(input.front());
    input.pop_front();
    return line.take();
}

std::string_view FakeCommands::marker(platform::SystemCommand command) {
    switch (command) {
    case platform::SystemCommand::ClearScreen:
        return "cls";
    case platform::SystemCommand::MachineInformation:
        return "systeminfo";
    case platform::SystemCommand::NetworkInformation:
        return "ipconfig /all";
    case platform::SystemCommand::ShutDown:
        return "shutdown /s /t 0";
    case platform::SystemCommand::LogOff:
        return "shutdown -l";
    }
    return "?";
}

Result<void> FakeCommands::run(platform::SystemCommand command) {
    ran.push_back(command);
    // Written before the failure check, so a failing ClearScreen still leaves "<cls>" in the
    // output.
    console_.write("<" + std::string(marker(command)) + ">");
    if (!failWith.empty()) return failure(failWith);
    return {};
}

Result<void> FakeLocker::lock() {
    ++locks;
    if (!failWith.empty()) return failure(failWith);
    return {};
}

Result<void> FakeShell::open(const std::string& target) {
    opened.push_back(target);
    if (!succeed) return failure("无法启动 xdg-open：系统中找不到这个程序");
    return {};
}

Result<void> FakeBrowser::openUrl(const std::string& url) {
    opened.push_back(url);
    if (!succeed) return failure("无法启动 xdg-open：系统中找不到这个程序");
    return {};
}

Result<void> FakeSpeech::speak(std::string_view text) {
    spoken.emplace_back(text);
    if (!works) return failure("找不到语音引擎 libespeak-ng");
    return {};
}

Result<void> FakeQr::generate(const qrmaker::QrSettings& settings) {
    calls.push_back(settings);
    if (!succeed) return failure("图片不存在");
    return {};
}

Result<std::string> FakeQr::generatePng(const qrmaker::QrSettings& settings) {
    calls.push_back(settings);
    if (!succeed) return failure("图片不存在");
    return std::string("PNG of ") + settings.words;
}

Result<void> FakeQr::generateGif(const qrmaker::QrSettings& settings, const picture::ByteSink& write) {
    calls.push_back(settings);
    if (!succeed) return failure("图片不存在");
    // A sink that returns false turns into a failure, though the call stays recorded.
    if (!write("GIF of " + settings.words)) return failure("无法写入");
    return {};
}

void FakeSet::install() {
    // Hands over addresses of this set's members, so the set must outlive their use; the arguments
    // are positional.
    platform::setServices(platform::Services{&console, &commands, &locker, &shell, &browser, &speech, &progress,
                                             &clock, &pauser, &tcp, &data});
    qr::useGenerator(&qr);
}

void FakePlatform::TearDown() {
    // Runs before the fixture's members are destroyed, while the installed pointers are still
    // valid.
    platform::setServices(platform::nativeServices());
    qr::useGenerator(nullptr);
}

void FakePlatform::type(std::initializer_list<std::string> lines) {
    // Appends behind lines still unread, so repeated calls keep their order.
    for (const auto& l : lines) console.input.push_back(l);
}

}  // namespace tarvo::testing
