#include "tarvo.h"

#include <array>
#include <exception>
#include <optional>
#include <string_view>
#include <vector>

#include "color.h"
#include "dialog.h"
#include "fangjia.h"
#include "numbers.h"
#include "paths/handed_path.h"
#include "platform/platform.h"
#include "qr.h"
#include "shortcut_actions.h"
#include "shortcuts/shortcuts.h"
#include "sqliteHelper.h"

namespace tarvo {

namespace {

constexpr double kNetworkTimeoutSeconds = 3.0;

/// One menu row: the code typed, the line shown, its colour, and the screen run.
struct Command {
    // Compared with the whole answer as text, so "1" does not select 0001.
    std::string_view code;
    std::string_view line;
    bool yellow;
    void (*screen)();
};

void refusePort() {
    say("端口号必须是一个整数，如 8080");
    say("等待五秒");
    pause(kPortProbePause);
}

void port_prompt() {
    const Answer port = ask("请输入端口号:(1-65535)");
    // A line too long to keep is no port number either.
    if (port.tooLong) return refusePort();
    port_is_used(port.text);
}

// Raise the 12 when adding a row. A number larger than the rows would leave entries with an empty
// code and a null screen, which an empty answer would match and call.
constexpr std::array<Command, 12> kCommands{{
    {"0001", "0001.打开快捷网址", false, open_url},
    {"0002", "0002.快速打开应用", false, open_app},
    {"0003", "0003.查看ip及计算机信息", false, get_ipinfo},
    {"0004", "0004.端口是否被占用", false, port_prompt},
    {"0005", "0005.查看还有多久下班", false, baoshi},
    {"0006", "0006.查看下个节假日还有多久", false, nextholiday},
    {"0007", "0007.查看存于世间多久[1.7功能]", true, calculate_age},
    {"0008", "0008.锁屏", false, LockWorkStation},
    {"0009", "0009.注销", false, zhuxiao},
    {"0010", "0010.关机", false, shutdown},
    {"0011", "0011.生成彩色二维码[1.5功能]", true, qr::run},
    {"9999", "9999.退出程序[1.6功能]", true, quit_pg},
}};

/// A command that could not be run leaves its reason on a line of its own.
void runCommand(platform::SystemCommand command) {
    const auto ran = platform::services().commands->run(command);
    if (ran) return;
    say(ran.error());
    platform::services().console->flush();
}

void countdown(std::string_view word, platform::SystemCommand command) {
    for (int d = 4; d >= 0; --d) {
        say(std::to_string(d) + std::string(word));
        pause(kCountdownLinePause);
    }
    runCommand(command);
}

/// Runs a screen; a failure it did not expect becomes a message, never the end of the program.
void guarded(void (*screen)()) {
    try {
        screen();
    } catch (const InputEnded&) {
        throw;
    } catch (const QuitRequested&) {
        throw;
    } catch (const std::exception& e) {
        say(std::string("程序出错：") + e.what());
        pause(kScreenErrorPause);
    } catch (...) {
        say("程序出错：未知错误");
        pause(kScreenErrorPause);
    }
}

}  // namespace

// ---- Shortcut screens: web addresses (0001) and programs (0002) ----
// The steps and the lists live in shortcuts/; the screens hand them the store and the opener and
// run the named steps in the screens' order.

namespace {

Result<void> openInBrowser(const std::string& path) { return platform::services().browser->openUrl(path); }
// A path kept as "Copy as path" or a shell gives it opens what it names.
Result<void> openAsProgram(const std::string& path) { return paths::openStored(*platform::services().shell, path); }

using RowsStep = void (*)(const std::vector<RowMap>& data_dct);
using Step = void (*)();

/// One visit of a shortcut screen: clear, read the list, show it with the screen's own list
/// step, then run the screen's own step for the action typed.
void visit(const shortcuts::ShortcutKind& kind, RowsStep query, Step add, Step edit, Step del, RowsStep dakai) {
    runCommand(platform::SystemCommand::ClearScreen);
    const auto data_dct = shortcuts::readList(kind, sqlh);
    if (!data_dct) return;
    query(*data_dct);
    const auto action = shortcuts::askAction(kind);
    if (!action) return;
    switch (*action) {
    case shortcuts::Action::Add:
        return add();
    case shortcuts::Action::Edit:
        return edit();
    case shortcuts::Action::Delete:
        return del();
    case shortcuts::Action::Open:
        return dakai(*data_dct);
    }
}

}  // namespace

void open_url() {
    visit(shortcuts::kWebAddresses, open_url_query, open_url_add, open_url_edit, open_url_del, open_url_dakai);
}
void open_url_query(const std::vector<RowMap>& data_dct) { shortcuts::showList(shortcuts::kWebAddresses, data_dct); }
void open_url_add() { shortcuts::add(shortcuts::kWebAddresses, sqlh); }
void open_url_edit() { shortcuts::edit(shortcuts::kWebAddresses, sqlh); }
void open_url_del() { shortcuts::del(shortcuts::kWebAddresses, sqlh); }
void open_url_dakai(const std::vector<RowMap>& data_dct) {
    shortcuts::open(shortcuts::kWebAddresses, data_dct, openInBrowser);
}

void open_app() {
    visit(shortcuts::kPrograms, open_app_query, open_app_add, open_app_edit, open_app_del, open_app_dakai);
}
void open_app_query(const std::vector<RowMap>& data_dct) { shortcuts::showList(shortcuts::kPrograms, data_dct); }
void open_app_add() { shortcuts::add(shortcuts::kPrograms, sqlh); }
void open_app_edit() { shortcuts::edit(shortcuts::kPrograms, sqlh); }
void open_app_del() { shortcuts::del(shortcuts::kPrograms, sqlh); }
void open_app_dakai(const std::vector<RowMap>& data_dct) { shortcuts::open(shortcuts::kPrograms, data_dct, openAsProgram); }

// ---- end of shortcut screens ----

void get_ipinfo() {
    printX.green(kBar);
    runCommand(platform::SystemCommand::MachineInformation);
    runCommand(platform::SystemCommand::NetworkInformation);
    printX.green(kBar);
    printX.green("显示30秒");
    pause(kMachineInfoPause);
}

void LockWorkStation() {
    if (const auto locked = platform::services().locker->lock(); !locked) say(locked.error());
}

void zhuxiao() { countdown("秒后注销", platform::SystemCommand::LogOff); }

void shutdown() { countdown("秒后关机", platform::SystemCommand::ShutDown); }

bool port_is_used(const std::string& port, const std::string& ip) {
    const auto number = readWholeNumber(port);
    if (!number) {
        refusePort();
        return false;
    }
    const auto value = number->within(0, 65535);
    const bool used = value && platform::services().tcp->connectAndShutdown(ip, static_cast<int>(*value));
    say(used ? number->text() + "已被占用" : number->text() + " 未被占用");
    say("等待五秒");
    pause(kPortProbePause);
    return used;
}

void baoshi() {
    say("友情提示具有语音提示功能，不方便请静音");
    const Answer answer = ask("请输入下班时间，如18:30 ");
    // A line too long to keep is no time of day.
    const auto end = answer.tooLong ? std::nullopt : parseOffWorkTime(answer.text);
    if (!end) {
        say("您的输入格式可能有误 请检查");
        pause(kBadOffWorkTimePause);
        return;
    }
    const OffWorkLines lines = offWorkLines(secondsUntil(*end, now()));
    say(lines.hour_str);
    say(lines.minute_str);
    say(lines.second_str);
    // Speech is a bonus: without it the screen leaves one empty line and goes on.
    platform::services().console->flush();
    if (!platform::services().speech->speak(lines.hour_str)) say("");
    say("等待五秒");
    pause(kOffWorkPause);
}

// Unwinds to run_program instead of ending the process on the spot, so destructors run and the
// console is flushed.
void quit_pg() { throw QuitRequested{}; }

void menu_pass() {
    runCommand(platform::SystemCommand::ClearScreen);
    printX.green(kBar);
    for (const auto& command : kCommands) {
        if (command.yellow)
            printX.yellow(command.line);
        else
            say(command.line);
    }
    printX.green(kBar);
    // A line too long to keep has empty text, which is no code.
    const std::string mout = ask("请输入要使用的功能:").text;
    for (const auto& command : kCommands) {
        if (command.code == mout) {
            guarded(command.screen);
            return;
        }
    }
    say("你输入的命令有误，请按照提示输入!");
    pause(kUnknownCodePause);
}

int run_program() {
    // Set before the first menu, so it is in place by the time a port check can connect.
    platform::services().tcp->setDefaultTimeout(kNetworkTimeoutSeconds);
    printX.green("加载中...请稍候");
    try {
        // The loop has no exit of its own. The two empty handlers below are its normal ends, and
        // both lead to the same flush and return code.
        for (;;) menu_pass();
    } catch (const QuitRequested&) {
    } catch (const InputEnded&) {
    }
    platform::services().console->flush();
    return 0;
}

}  // namespace tarvo
